#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "app/stop_signals.h"

namespace kamora {

namespace {

// A socket pair: writing to it is async-signal-safe, and the read end wakes
// the event loop (any loop, nested ones included) through a notifier.
int g_signalFds[2] = {-1, -1};

void OnStopSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalFds[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void CatchStopSignals() {
    if (g_signalFds[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A launcher may start us with these blocked (they stay blocked across
    // exec); a bot that cannot be stopped must not come of it. One that
    // arrived meanwhile is delivered now, to the handler above.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_UNBLOCK, &stopSignals, nullptr);
}

std::unique_ptr<QObject> WatchStopSignals(std::function<void()> onStop) {
    if (g_signalFds[1] < 0) {
        return std::make_unique<QObject>();
    }
    auto notifier = std::make_unique<QSocketNotifier>(g_signalFds[1], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [onStop = std::move(onStop)] {
        char bytes[16];
        bool received = false;
        while (::read(g_signalFds[1], bytes, sizeof bytes) > 0) {
            received = true;
        }
        if (received) {
            onStop();
        }
    });
    return notifier;
}

}  // namespace kamora
