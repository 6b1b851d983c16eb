#include <errno.h>
#include <unistd.h>

#include "app/standard_input.h"

namespace kamora {

qint64 ReadStandardInput(char* buffer, qint64 size) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, static_cast<size_t>(size));
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

}  // namespace kamora
