#include "console_text.h"

namespace kamora::test {

// A "\r" here is the program's own and must show.
QString ConsoleText(QString text) {
    return text;
}

}  // namespace kamora::test
