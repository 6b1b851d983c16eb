#include "common/console_output.h"

#include <QFileDevice>

namespace kamora {

QIODevice& StandardDevice(StandardStream stream) {
    // Never destroyed: a message may still be written while statics go.
    static QIODevice* const output = OpenStandardStream(StandardStream::Output).release();
    static QIODevice* const error = OpenStandardStream(StandardStream::Error).release();
    return stream == StandardStream::Output ? *output : *error;
}

void WriteNow(StandardStream stream, const QByteArray& bytes) {
    QIODevice& device = StandardDevice(stream);
    device.write(bytes);
    // A file device on the C library's stream leaves the bytes in its buffer,
    // which a pipe's reader sees only when it is flushed.
    if (auto* file = qobject_cast<QFileDevice*>(&device)) {
        file->flush();
    }
}

}  // namespace kamora
