#include "common/shutdown.h"

#include <cstdio>
#include <cstdlib>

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
        std::exit(0);
    }
}

}  // namespace kamora
