#include <windows.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWinEventNotifier>

#include "app/stop_signals.h"
#include "common/console_stop_windows.h"

namespace kamora {

namespace {

// Set by the console's handler thread and by a posted WM_CLOSE; the notifier
// wakes whichever event loop of the main thread runs (nested ones included).
// Auto-reset: each wake-up consumes it.
HANDLE g_stopEvent = nullptr;

// A polite stop from another program (taskkill without /F, a service
// manager, QProcess::terminate) is WM_CLOSE posted to the main thread: a
// program without a window has nothing else that would receive it.
class CloseMessageFilter final : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (type != "windows_generic_MSG" || msg->hwnd != nullptr || msg->message != WM_CLOSE) {
            return false;
        }
        SetEvent(g_stopEvent);
        return true;
    }
};

class StopWatch final : public QObject {
  public:
    explicit StopWatch(std::function<void()> onStop) : notifier_(g_stopEvent) {
        connect(&notifier_, &QWinEventNotifier::activated,
                [onStop = std::move(onStop)] { onStop(); });
        QCoreApplication::instance()->installNativeEventFilter(&closeFilter_);
    }
    ~StopWatch() override {
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::instance()->removeNativeEventFilter(&closeFilter_);
        }
    }

  private:
    QWinEventNotifier notifier_;
    CloseMessageFilter closeFilter_;
};

}  // namespace

void CatchStopSignals() {
    if (g_stopEvent != nullptr) {
        return;
    }
    g_stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (g_stopEvent == nullptr) {
        return;
    }
    SetEventOnConsoleStop(g_stopEvent);
    // A WM_CLOSE posted before the thread has a message queue is lost; one
    // posted from now on waits in the queue until the loop's filter reads it.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

std::unique_ptr<QObject> WatchStopSignals(std::function<void()> onStop) {
    if (g_stopEvent == nullptr || QCoreApplication::instance() == nullptr) {
        return std::make_unique<QObject>();
    }
    return std::make_unique<StopWatch>(std::move(onStop));
}

}  // namespace kamora
