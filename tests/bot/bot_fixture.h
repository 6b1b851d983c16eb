#pragma once
// A bot against kamora-sim: real HTTP over loopback, real options.ini and log
// files in a temporary folder, and virtual time (the pauses of the game calls
// cost nothing and timers fire exactly when due). The world's own clock stands
// still unless a test moves it, so energy, ideas and profit times change only
// through what the bot does and what the test sets.

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <ostream>

#include "bot/bot.h"
#include "common/clock.h"
#include "recording_front_end.h"
#include "support/sim_fixture.h"

// Readable failure output for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kamora::testing {

class BotTest : public SimTest {
  public:
    // A method text as the bot hands it to CallGame, in the order it goes out.
    static QString Sent(const QString& methodText);
    static QStringList Sent(const QStringList& methodTexts);

  protected:
    sim::SimOptions MakeSimOptions() const override;
    void SetUp() override;
    void TearDown() override;

    // Builds the bot with its clock at `start` (local time).
    Bot& MakeBot(const QDateTime& start);
    // The launch parameters of the VKontakte demo account, its friends, and
    // the game client reading answers as the start sequence sets it up.
    void SignedIn(const QStringList& friends = {"11", "22", "33"});
    const std::string& Player() const { return VkAccount().viewerId; }

    // Game requests that reached game server 0 since the last MarkRequests,
    // each as its fields without user, key and sig ("name=value&..." in the
    // order sent, which is the signed, sorted order).
    QStringList GameRequests();
    void MarkRequests();
    // The messages of every log line written so far, oldest first.
    QStringList LogMessages() const;
    int LogCount(const QString& message) const;
    // A value of section "Options" as stored (empty when missing).
    QString Option(const QString& key) const;
    QString Today() const;  // the clock's date as the settings file writes it

    QString SettingsPath() const { return dir_.filePath(QStringLiteral("options.ini")); }
    QString LogFolder() const { return dir_.filePath(QStringLiteral("log")); }

    QTemporaryDir dir_;
    std::atomic<std::int64_t> worldMs_{0};
    ServiceConfig config_;
    std::unique_ptr<VirtualClock> clock_;
    std::unique_ptr<PasswordVault> vault_;
    RecordingFrontEnd ui_;
    std::unique_ptr<Bot> bot_;
    std::size_t requestMark_ = 0;
};

// 11 March 2011, the given local time.
QDateTime March11(int hour, int minute = 0, int second = 0);

}  // namespace kamora::testing
