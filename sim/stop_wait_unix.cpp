#include <pthread.h>
#include <csignal>

#include "sim/stop_wait.h"

namespace kamora::sim {

namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void PrepareStopWait() {
    // Blocked in this thread, the threads made later inherit the mask, so
    // only sigwait below receives the signals.
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WaitForStop() {
    const sigset_t set = StopSignals();
    int received = 0;
    sigwait(&set, &received);
}

}  // namespace kamora::sim
