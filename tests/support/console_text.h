#pragma once
// What a program wrote to its standard output or error, with the line ends
// of the system's console programs made plain "\n" (Windows writes "\r\n"),
// so that tests compare lines the same way everywhere.

#include <QString>

namespace kamora::test {

QString ConsoleText(QString text);

}  // namespace kamora::test
