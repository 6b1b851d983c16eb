#pragma once
// A notifier against kamora-sim's Bot API: real HTTP over loopback, the
// notifier's pace and waits on a virtual clock that starts at the real time
// (so that the dates of the sim's updates are fresh), and the notifier's log
// lines kept for the checks.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

#include "common/clock.h"
#include "notify/notifier.h"
#include "sim/bot_api.h"
#include "support/sim_fixture.h"

namespace kamora::testing {

class TelegramTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        clock_ = std::make_unique<VirtualClock>(QDateTime::currentDateTime());
    }
    void TearDown() override {
        notifier_.reset();
        SimTest::TearDown();
    }

    sim::BotApiWorld& Api() { return Sim().BotApi(); }
    QString Token() { return QString::fromStdString(Api().Options().token); }
    qint64 PlayerChat() { return Api().Options().playerChat; }

    TelegramSettings PlayerSetup() {
        TelegramSettings s;
        s.token = Token();
        s.chatId = PlayerChat();
        return s;
    }
    Notifier& MakeNotifier(const TelegramSettings& settings) {
        notifier_ = std::make_unique<Notifier>(settings, Config().BotApiUrl, *clock_,
                                               [this](const QString& line) { log_ << line; });
        return *notifier_;
    }

    // Runs the event loop (real time) until `done` holds or the real time is
    // up; the answers of the sim arrive through it.
    static bool Until(const std::function<bool()>& done, int realMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > realMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }
    // Moves the virtual clock on in steps, letting answers in between.
    void Advance(qint64 ms, qint64 step = 500) {
        for (qint64 done = 0; done < ms; done += step) {
            clock_->Advance(std::min(step, ms - done));
            QCoreApplication::processEvents();
        }
    }
    // Sent messages so far, once the notifier has nothing left to send: the
    // virtual clock moves on while it waits for its pace, the real one while
    // an answer is on its way. The virtual time it took is in `tookMs`.
    std::vector<sim::SentMessage> Settled(qint64* tookMs = nullptr, qint64 limitMs = 3600000) {
        const qint64 start = clock_->ElapsedMs();
        Until(
            [&] {
                if (notifier_->Out()->Idle() || clock_->ElapsedMs() - start > limitMs) {
                    return true;
                }
                if (!notifier_->Out()->Sending()) {
                    clock_->Advance(250);
                }
                return false;
            },
            120000);
        if (tookMs != nullptr) {
            *tookMs = clock_->ElapsedMs() - start;
        }
        return Api().Messages();
    }
    int LogCount(const QString& start) const {
        int n = 0;
        for (const QString& line : log_) {
            n += line.startsWith(start) ? 1 : 0;
        }
        return n;
    }
    BotReport At(BotReportKind kind, qint64 offsetMs = 0, const QString& detail = {}) {
        return BotReport{kind, clock_->Now().addMSecs(offsetMs), detail, ServiceKind::GameServer};
    }

    const AccountName vasya_{QStringLiteral("vasya@example.ru"), QStringLiteral("vasya")};
    std::unique_ptr<VirtualClock> clock_;
    std::unique_ptr<Notifier> notifier_;
    QStringList log_;
};

}  // namespace kamora::testing
