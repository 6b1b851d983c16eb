#include <QFile>
#include <cstdio>

#include "common/console_output.h"

namespace kamora {

// A terminal reads UTF-8 as it is: the C library's stream is all it takes,
// shared with whatever else writes to it through stdio.
std::unique_ptr<QIODevice> OpenStandardStream(StandardStream stream) {
    auto file = std::make_unique<QFile>();
    file->open(stream == StandardStream::Output ? stdout : stderr,
               QIODevice::WriteOnly | QIODevice::Unbuffered);
    return file;
}

}  // namespace kamora
