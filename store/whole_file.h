#pragma once
// Replacing a file whole. The new content goes to a temporary file beside
// the old one and takes its place only once every byte of it has been
// written: a full disk, a refusal or a kill on the way leaves the old file as
// it was.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace kamora {

// Why `file` could not be written, as the log says it: "нет места на диске"
// for a full disk, otherwise the system's own words.
QString FileErrorReason(const QFileDevice& file);

// nullopt when `path` now holds `bytes`; otherwise why it could not (and the
// file is unchanged). A file that did not exist is created readable by its
// owner only; an existing one keeps its mode. With `inPlaceWhereNoFileCanBeMade`,
// a folder that refuses new files but holds a writable file gets the file
// written in place (whole only if nothing fails on the way).
std::optional<QString> ReplaceWholeFile(const QString& path, const QByteArray& bytes,
                                        bool inPlaceWhereNoFileCanBeMade = false);

// What the owner alone may do with the files the program creates (0600).
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace kamora
