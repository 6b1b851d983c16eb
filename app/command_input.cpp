#include "app/command_input.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <cstdio>
#include <thread>

namespace kamora {

// What the reading thread and this object share: the thread outlives the
// object (nothing can end a read that waits), so it asks before each hand-over
// whether anyone still listens.
struct CommandInput::Shared {
    std::atomic<bool> listening{true};
};

CommandInput::CommandInput(std::function<void(const QString&)> onLine)
    : shared_(std::make_shared<Shared>()), onLine_(std::move(onLine)) {
    const QPointer<CommandInput> self(this);
    std::thread([shared = shared_, self] {
        char buffer[256];
        while (shared->listening && std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
            const QString line = QString::fromUtf8(buffer).trimmed();
            QCoreApplication* app = QCoreApplication::instance();
            if (line.isEmpty() || app == nullptr || !shared->listening) {
                continue;
            }
            QMetaObject::invokeMethod(
                app,
                [self, line] {
                    if (self) {
                        self->onLine_(line);
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

CommandInput::~CommandInput() {
    shared_->listening = false;
}

}  // namespace kamora
