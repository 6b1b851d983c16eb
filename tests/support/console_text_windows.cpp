#include "console_text.h"

namespace kamora::test {

// The C runtime's text mode turns each "\n" the program writes into "\r\n".
QString ConsoleText(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace kamora::test
