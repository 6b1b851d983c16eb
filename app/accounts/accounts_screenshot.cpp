/*
 * Starts every account, polls until they have settled or the wait runs out, then selects a running
 * one, saves a picture of the window and begins the exit.
 */
#include "app/accounts/accounts_screenshot.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/accounts/accounts_window.h"
#include "fleet/supervisor.h"

namespace kamora {

namespace {

// Three minutes, after which the picture is taken of whatever is there.
constexpr qint64 kLongestWaitMs = 180000;

// A running account counts only once its next cycle and energy are known, so its row is filled in.
bool Settled(const AccountView& view) {
    switch (view.state) {
        case AccountState::Running:
            return view.nextCycle.isValid() && view.energy >= 0;
        case AccountState::NeedsYou:
        case AccountState::Stopped:
        case AccountState::RunsElsewhere:
        case AccountState::Failing:
            return true;
        default:
            return false;
    }
}

}  // namespace

void ScheduleAccountsScreenshot(AccountsWindow& window, Supervisor& supervisor,
                                const QString& file) {
    supervisor.StartAll();
    // Shared with the lambda, which outlives this function. The window and supervisor are held by
    // reference and must last until the timers are done.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    auto* poll = new QTimer(&window);
    poll->setInterval(250);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, &supervisor, file, waited, poll] {
        // With no accounts this stays true and the first poll goes on with an empty name.
        bool all = true;
        QString first;
        for (const QString& name : supervisor.Names()) {
            const AccountView& view = *supervisor.View(name);
            all = all && Settled(view);
            if (first.isEmpty() && view.state == AccountState::Running) {
                first = name;
            }
        }
        if (!all && waited->elapsed() < kLongestWaitMs) {
            return;
        }
        poll->stop();
        window.SelectAccount(first);
        // The half second lets the window draw the new selection before it is grabbed.
        QTimer::singleShot(500, &window, [&window, file] {
            if (!window.grab().save(file, "PNG")) {
                std::fprintf(stderr, "kamora-accounts: cannot write %s\n", qUtf8Printable(file));
            }
            window.BeginExit();
        });
    });
    poll->start();
}

}  // namespace kamora
