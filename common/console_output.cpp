#include "common/console_output.h"

namespace kamora {

QIODevice& StandardDevice(StandardStream stream) {
    // Never destroyed: a message may still be written while statics go.
    static QIODevice* const output = OpenStandardStream(StandardStream::Output).release();
    static QIODevice* const error = OpenStandardStream(StandardStream::Error).release();
    return stream == StandardStream::Output ? *output : *error;
}

}  // namespace kamora
