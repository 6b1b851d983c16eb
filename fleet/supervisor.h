#pragma once
// The accounts of one player, each an ordinary bot folder under the accounts
// root, each run as its own kamora-bot-nox: started with the events channel,
// watched, started again after a fault (after a pause that grows with each
// fault in a row), left alone when only the player can mend what ended it.
// Sign-ins are spread: between two of them lies a random gap. Every wait goes
// through the clock.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <random>

#include "fleet/account_view.h"
#include "store/bot_events.h"
#include "store/bot_report.h"

namespace kamora {

class AccountBot;
class ChildJob;
class Clock;
class Timer;
struct ExitMeaning;

struct FleetOptions {
    QString root;               // the accounts root (AccountsRoot() in the programs)
    QString botProgram;         // kamora-bot-nox
    QStringList botArguments;   // given to every bot before "--events"
    int signInGapMinMs = 5000;  // between two sign-ins
    int signInGapMaxMs = 15000;
    int firstRestartMs = 10000;  // after the first fault in a row; doubles with each
    int longestRestartMs = 10 * 60 * 1000;
    int stopGraceMs = 30000;   // a stopped bot that has not ended by then is killed
    int watchEveryMs = 30000;  // how often an overdue cycle and foreign locks are looked for
    quint32 seed = 0;          // of the gaps; 0: from the clock
};

class Supervisor : public QObject {
    Q_OBJECT
  public:
    Supervisor(Clock& clock, FleetOptions options);
    ~Supervisor() override;

    // Reads the root again: new folders are added; folders that are gone
    // and have no bot running leave.
    void Refresh();
    QStringList Names() const;
    // Null for an unknown name.
    const AccountView* View(const QString& name) const;

    // The player's commands. Start and stop are remembered for the next
    // StartRemembered().
    void Start(const QString& name);
    void Stop(const QString& name);
    void Restart(const QString& name);
    void StartAll();
    void StopAll();
    // Asks a signed-in bot for a cycle now; false when it has none to run
    // (no bot, or not signed in yet).
    bool RunCycle(const QString& name);
    // The accounts that were running when the player last left them so.
    void StartRemembered();
    // Stops every bot for the end of the program, keeping in mind which ran;
    // from then on nothing starts (a command that comes while the program
    // ends would leave a bot behind it).
    void StopForExit();
    // No bot process runs.
    bool AllEnded() const;

  Q_SIGNALS:
    void AccountChanged(const QString& name);
    // What an account's bot reported, and its unexpected ends (BotEnded)
    // and failed starts (BotNotStarted), which only the supervisor sees:
    // for whoever tells the player.
    void Reported(const QString& name, const kamora::BotReport& report);
    void AllBotsEnded();

  private:
    struct Account;
    Account* Find(const QString& name);
    void Want(Account& account);
    void Enqueue(Account& account);
    void LaunchDue();
    void Launch(Account& account);
    void StopBot(Account& account);
    void StopEvery();
    void OnEvent(Account& account, const BotEvent& event);
    void OnEnded(Account& account, int exitCode, bool crashed);
    void ScheduleRestart(Account& account);
    void TellUnexpectedEnd(Account& account, const ExitMeaning& meaning);
    void Enter(Account& account, AccountState state);
    void Watch();
    bool ElsewhereHolds(Account& account);
    void ReadFolderFacts(Account& account);
    void Remember();
    int NextGapMs();

    Clock& clock_;
    FleetOptions options_;
    std::unique_ptr<ChildJob> job_;
    std::map<QString, std::unique_ptr<Account>> accounts_;
    QList<QString> queue_;  // waiting for their sign-in, in order
    QDateTime nextLaunchAt_;
    std::unique_ptr<Timer> launchTimer_;
    std::unique_ptr<Timer> watchTimer_;
    std::mt19937 random_;
    QSet<QString> wanted_;  // what the player left running
    bool ending_ = false;
};

}  // namespace kamora
