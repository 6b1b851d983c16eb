#pragma once
// The text of a day's log file as both the log and its reader see it: the
// file's encoding, and where its lines end.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kamora {

// True when `bytes` begin with a UTF-8, UTF-16LE or UTF-16BE byte-order mark:
// the file was saved by an editor and is not windows-1251.
bool StartsWithByteOrderMark(const QByteArray& bytes);

// The file's text: in the encoding its byte-order mark names (without the
// mark), windows-1251 otherwise.
QString DecodeLogBytes(const QByteArray& bytes);

// The lines of `text` as a line-by-line reading finds them: CR LF, a lone CR
// and a lone LF each end a line. Like QString::split, a text ending in a break
// gives an empty last element.
QStringList SplitAtLineBreaks(const QString& text);

// `text` with each of those breaks written as CR LF.
QString WithCrLfBreaks(const QString& text);

}  // namespace kamora
