#include "app/command_input.h"

#include "app/standard_input.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <thread>

namespace kamora {

// What the reading thread and this object share: the thread outlives the
// object (nothing can end a read that waits), so it asks before each hand-over
// whether anyone still listens.
struct CommandInput::Shared {
    std::atomic<bool> listening{true};
};

void CommandInput::Hand(const std::shared_ptr<Shared>& shared, const QPointer<CommandInput>& self,
                        const QString& line) {
    QCoreApplication* app = QCoreApplication::instance();
    if (line.isEmpty() || app == nullptr || !shared->listening) {
        return;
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

CommandInput::CommandInput(std::function<void(const QString&)> onLine)
    : shared_(std::make_shared<Shared>()), onLine_(std::move(onLine)) {
    const QPointer<CommandInput> self(this);
    std::thread([shared = shared_, self] {
        constexpr qint64 kLongestLine = 4096;
        char buffer[512];
        QByteArray pending;
        qint64 got = 0;
        while (shared->listening && (got = ReadStandardInput(buffer, sizeof buffer)) > 0) {
            pending.append(buffer, got);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                pending.remove(0, end + 1);
                Hand(shared, self, line);
            }
            if (pending.size() > kLongestLine) {
                pending.clear();  // no command is this long
            }
        }
    }).detach();
}

CommandInput::~CommandInput() {
    shared_->listening = false;
}

}  // namespace kamora
