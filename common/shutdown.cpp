#include "common/shutdown.h"

#include <cstdio>

#include "common/process_os.h"

namespace kamora {

Shutdown& Shutdown::Instance() {
    static Shutdown instance;
    return instance;
}

void Shutdown::Request() {
    if (requested_) {
        return;
    }
    requested_ = true;
    Q_EMIT Requested();
}

void Shutdown::ExitIfRequested() {
    if (Instance().IsRequested()) {
        std::fflush(nullptr);
        // Not std::exit: it would destroy Qt's static objects while the
        // network's threads (a request in flight, a name lookup) still use
        // them, a crash or a hang at the very end. Nothing of ours needs a
        // destructor to run: every file is written whole when it changes and
        // none stays open.
        EndProcessNow(0);
    }
}

}  // namespace kamora
