#pragma once
// A blocking read of the process's standard input, past the C library's
// streams: a thread waiting inside fgets() holds the stream's lock, and the
// end of the process, which flushes every stream, would wait for it for
// ever. One interface, a file per operating system (standard_input_unix.cpp,
// standard_input_windows.cpp).

#include <QtGlobal>

namespace kamora {

// Up to `size` bytes into `buffer`; 0 at the end of the input or when there
// is none, -1 when it cannot be read.
qint64 ReadStandardInput(char* buffer, qint64 size);

}  // namespace kamora
