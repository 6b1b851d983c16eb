#pragma once
// The programs' standard output and error as Qt devices, for QTextStream
// (which writes UTF-8). Where the output is a file or a pipe, the bytes go
// out as written, on every system. A Windows console shows text correctly
// only when it is handed wide characters: UTF-8 through the C runtime's stdio
// comes out as mojibake there, whatever the console's code page. One
// interface, a file per operating system (console_output_unix.cpp,
// console_output_windows.cpp).

#include <QByteArray>
#include <QIODevice>
#include <memory>

namespace kamora {

enum class StandardStream { Output, Error };

// A device, open for writing, on what the stream is bound to now. A text
// stream's flush (Qt::endl, Qt::flush) writes everything out.
std::unique_ptr<QIODevice> OpenStandardStream(StandardStream stream);

// The one device per stream that a program's text streams share.
QIODevice& StandardDevice(StandardStream stream);

// `bytes` as they are through the stream's device, sent out at once: a line
// that another program reads as it comes.
void WriteNow(StandardStream stream, const QByteArray& bytes);

}  // namespace kamora
