/*
 * Finds its own directory through /proc/self/exe rather than argv[0], and tries the program beside
 * it before falling back to this process.
 */
#include <unistd.h>
#include <climits>
#include <string>

#include "app/headless.h"
#include "app/headless_beside.h"

namespace kamora {

int RunHeadlessBeside(int argc, char** argv) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string nox(self, static_cast<size_t>(length));
        nox = nox.substr(0, nox.rfind('/') + 1) + "kamora-bot-nox";
        if (::access(nox.c_str(), X_OK) == 0) {
            ::execv(nox.c_str(), argv);
        }
    }
    // Also reached when execv fails, since it returns only then.
    return RunHeadless(argc, argv);
}

}  // namespace kamora
