#pragma once
// windows-1251, the single-byte code page of the program's files and form
// bodies. Characters the code page cannot hold become '?', as on Windows.

#include <QByteArray>
#include <QString>

namespace kamora {

QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

}  // namespace kamora
