/*
 * Keeps one bot process running for each account that is wanted. Starts and restarts go through
 * one queue, from which LaunchDue takes names with a random gap between launches. A launched bot's
 * events update the account's view in OnEvent, and its end goes to OnEnded, which chooses between
 * stopped, a new start and waiting for the player. The set wanted_ is what is saved for the next
 * run, while the flag in each account governs this one, and the two can differ. A periodic Watch
 * finds overdue cycles and folders that another bot took or let go.
 */
#include "fleet/supervisor.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "common/clock.h"
#include "fleet/account_bot.h"
#include "fleet/child_process.h"
#include "fleet/exit_meaning.h"
#include "fleet/running_list.h"
#include "store/accounts_root.h"
#include "store/bot_state.h"
#include "store/folder_lock.h"
#include "store/settings.h"

namespace kamora {

// What is kept for one account folder. The bot pointer is set from Launch until the process has
// ended or failed to start, so a null pointer means that no process of ours is there. Callbacks
// hold a raw pointer to this object; Refresh erases it only when it has no bot and is not wanted.
struct Supervisor::Account {
    AccountView view;
    std::unique_ptr<AccountBot> bot;
    std::unique_ptr<Timer> restartTimer;
    bool wanted = false;  // this supervisor keeps a bot running there
    // Its bot has told why it cannot go on (a sign-in, a version): its end
    // then needs no word of its own.
    bool endExplained = false;
};

namespace {

// Sets the pause within 1 ms and 24 hours. A moment already past gives a negative pause, which
// becomes 1 ms, and the upper bound of 86400000 fits an int.
void Arm(Timer& timer, qint64 ms) {
    timer.SetEnabled(false);
    timer.SetInterval(static_cast<int>(std::clamp<qint64>(ms, 1, 24LL * 3600 * 1000)));
    timer.SetEnabled(true);
}

// The states in which a bot can be asked for a cycle and in which a failing Health event counts.
bool SignedIn(AccountState state) {
    return state == AccountState::Running || state == AccountState::Failing ||
           state == AccountState::Stalled;
}

// Reports that already give the player the reason. OnEvent notes them in endExplained, which
// silences the later message only for an end of kind NeedsPlayer; a crash after such a report is
// still told.
bool ExplainsEnd(BotReportKind kind) {
    return kind == BotReportKind::SignInFailed || kind == BotReportKind::SignInNeedsPlayer ||
           kind == BotReportKind::VersionRequired;
}

// Rounds up at both steps, so the text does not promise too short a pause: 1500 ms gives 2
// seconds, and 150000 ms gives 150 seconds, then 3 minutes.
QString PauseText(qint64 ms) {
    const qint64 seconds = (ms + 999) / 1000;
    return seconds < 120 ? QStringLiteral("%1 с").arg(seconds)
                         : QStringLiteral("%1 мин").arg((seconds + 59) / 60);
}

// A crash loop is told at its 1st, 2nd, 4th, 8th... fault in a row: the
// player hears that it goes on without a message at every pause.
bool WorthTelling(int faultsInRow) {
    // A power of two has a single bit set, so 4 & 3 is 0 and the fault is told, while 6 & 5 is 4
    // and it is not.
    return faultsInRow <= 1 || (faultsInRow & (faultsInRow - 1)) == 0;
}

}  // namespace

Supervisor::Supervisor(Clock& clock, FleetOptions options)
    : clock_(clock),
      options_(std::move(options)),
      job_(std::make_unique<ChildJob>()),
      launchTimer_(clock.MakeTimer()),
      watchTimer_(clock.MakeTimer()) {
    // A nonzero seed makes the sequence of launch gaps repeatable; 0 takes the seed from the
    // clock.
    random_.seed(options_.seed != 0 ? options_.seed
                                    : static_cast<quint32>(clock_.Now().toMSecsSinceEpoch()));
    launchTimer_->SetEnabled(false);
    connect(launchTimer_.get(), &Timer::Tick, this, [this] {
        launchTimer_->SetEnabled(false);
        LaunchDue();
    });
    watchTimer_->SetInterval(options_.watchEveryMs);
    watchTimer_->SetEnabled(true);
    connect(watchTimer_.get(), &Timer::Tick, this, &Supervisor::Watch);
    // Only reads the names. Nothing starts until StartRemembered is called.
    wanted_ = ReadRunningList(options_.root);
    Refresh();
}

// Defined here, where the types held by unique_ptr are complete, as deleting them requires.
Supervisor::~Supervisor() = default;

Supervisor::Account* Supervisor::Find(const QString& name) {
    const auto found = accounts_.find(name);
    return found == accounts_.end() ? nullptr : found->second.get();
}

const AccountView* Supervisor::View(const QString& name) const {
    const auto found = accounts_.find(name);
    return found == accounts_.end() ? nullptr : &found->second->view;
}

QStringList Supervisor::Names() const {
    QStringList names;
    for (const auto& [name, account] : accounts_) {
        names << name;
    }
    return names;
}

// Brings the accounts in line with the folders on disk. Known accounts keep their view. One whose
// folder is gone stays as long as it has a bot or is wanted, and a later call drops it.
void Supervisor::Refresh() {
    QSet<QString> present;
    for (const QString& folder : AccountFolders(options_.root)) {
        const QString name = QFileInfo(folder).fileName();
        present.insert(name);
        if (Find(name) != nullptr) {
            continue;
        }
        auto account = std::make_unique<Account>();
        account->view.name = name;
        account->view.folder = folder;
        account->view.since = clock_.Now();
        account->restartTimer = clock_.MakeTimer();
        account->restartTimer->SetEnabled(false);
        Account* raw = account.get();
        connect(account->restartTimer.get(), &Timer::Tick, this, [this, raw] {
            raw->restartTimer->SetEnabled(false);
            if (raw->wanted && raw->view.state == AccountState::Restarting) {
                Enqueue(*raw);
            }
        });
        // In the map before the steps below, since they can emit AccountChanged and a receiver may
        // look the name up with View.
        accounts_.emplace(name, std::move(account));
        ReadFolderFacts(*raw);
        ElsewhereHolds(*raw);
        Q_EMIT AccountChanged(name);
    }
    for (auto it = accounts_.begin(); it != accounts_.end();) {
        Account& account = *it->second;
        if (!present.contains(it->first) && !account.bot && !account.wanted) {
            queue_.removeAll(it->first);
            it = accounts_.erase(it);
        } else {
            ++it;
        }
    }
}

void Supervisor::ReadFolderFacts(Account& account) {
    const Settings options(QDir(account.view.folder).filePath(QStringLiteral("options.ini")));
    account.view.login = options.ReadString(QStringLiteral("user"), QStringLiteral("login"), {});
    account.view.portal = options.ReadInteger(QStringLiteral("user"), QStringLiteral("portal"), 0);
    // The login from the bot's saved state is only a fallback for an options.ini that names none.
    if (account.view.login.isEmpty()) {
        account.view.login = ReadBotState(account.view.folder).value_or(BotState{}).login;
    }
}

// The start time moves only on a real change of state, so entering the same state again keeps it.
// The signal goes out either way, because other fields, such as the pid, may have changed.
void Supervisor::Enter(Account& account, AccountState state) {
    if (account.view.state != state) {
        account.view.state = state;
        account.view.since = clock_.Now();
    }
    Q_EMIT AccountChanged(account.view.name);
}

// Asks the folder's lock for a running owner and keeps the state in step: an owner gives
// RunsElsewhere with its pid, and a RunsElsewhere that is over goes back to Stopped. With a bot of
// our own it returns at once, since the owner could be that very bot.
bool Supervisor::ElsewhereHolds(Account& account) {
    if (account.bot) {
        return false;
    }
    const qint64 pid = FolderLock(account.view.folder).RunningOwner();
    if (pid == 0) {
        if (account.view.state == AccountState::RunsElsewhere) {
            account.view.pid = 0;
            Enter(account, AccountState::Stopped);
        }
        return false;
    }
    account.view.pid = pid;
    Enter(account, AccountState::RunsElsewhere);
    return true;
}

// --- the player's commands ---

void Supervisor::Start(const QString& name) {
    if (ending_) {
        return;
    }
    if (Account* account = Find(name)) {
        // Saved before the attempt, so the name is remembered even if another bot holds the folder
        // now.
        wanted_.insert(name);
        Remember();
        Want(*account);
    }
}

void Supervisor::Stop(const QString& name) {
    if (Account* account = Find(name)) {
        wanted_.remove(name);
        Remember();
        StopBot(*account);
    }
}

void Supervisor::Restart(const QString& name) {
    Account* account = Find(name);
    if (account == nullptr || ending_) {
        return;
    }
    wanted_.insert(name);
    Remember();
    // Set before the bot is told to stop: OnEnded takes an asked stop of a wanted account as a
    // restart and queues it.
    account->wanted = true;
    if (account->bot && account->bot->Running()) {
        // Started again when it has ended (OnEnded), through the queue.
        account->bot->Stop();
    } else {
        account->view.faults = 0;
        Want(*account);
    }
}

void Supervisor::StartAll() {
    if (ending_) {
        return;
    }
    for (const auto& [name, account] : accounts_) {
        wanted_.insert(name);
    }
    // One write for all the names, where calling Start for each would write the file once per
    // account.
    Remember();
    for (const auto& [name, account] : accounts_) {
        Want(*account);
    }
}

void Supervisor::StopAll() {
    wanted_.clear();
    Remember();
    StopEvery();
}

// True means that the word was passed to the bot object, not that a cycle ran: Ask drops it once a
// stop has been asked for.
bool Supervisor::RunCycle(const QString& name) {
    Account* account = Find(name);
    if (account == nullptr || !account->bot || !SignedIn(account->view.state)) {
        return false;
    }
    account->bot->Ask("cycle");
    return true;
}

void Supervisor::StartRemembered() {
    for (const auto& [name, account] : accounts_) {
        if (wanted_.contains(name)) {
            Want(*account);
        }
    }
}

void Supervisor::StopForExit() {
    // Unlike StopAll, this leaves wanted_ and its file as they are, so StartRemembered can bring
    // the same accounts back in the next run. The flag makes Start, Restart, StartAll and Want do
    // nothing from here on. If no bot was running, AllBotsEnded does not follow, because only
    // OnEnded emits it; AllEnded answers that case.
    ending_ = true;
    StopEvery();
}

void Supervisor::StopEvery() {
    queue_.clear();
    for (const auto& [name, account] : accounts_) {
        StopBot(*account);
    }
}

bool Supervisor::AllEnded() const {
    return std::none_of(accounts_.begin(), accounts_.end(),
                        [](const auto& entry) { return entry.second->bot != nullptr; });
}

void Supervisor::Remember() {
    WriteRunningList(options_.root, wanted_);
}

// --- starting ---

void Supervisor::Want(Account& account) {
    if (ending_) {
        return;
    }
    account.wanted = true;
    // Such an account already has a way to its next launch. A Start given while the bot is still
    // stopping ends here too: wanted is true again, so OnEnded queues the account.
    if (account.bot || queue_.contains(account.view.name) ||
        account.view.state == AccountState::Restarting) {
        return;
    }
    // The account stays wanted, and Watch queues it once the folder is free.
    if (ElsewhereHolds(account)) {
        return;
    }
    Enqueue(account);
}

void Supervisor::Enqueue(Account& account) {
    if (!queue_.contains(account.view.name)) {
        queue_.append(account.view.name);
    }
    // Must come before LaunchDue, which may launch this account at once and move it on to
    // SigningIn; Waiting set afterwards would overwrite that.
    Enter(account, AccountState::Waiting);
    LaunchDue();
}

// The distribution needs its lower bound not above the upper one. With a minimum of 5000 and a
// maximum of 2000 both bounds become 5000; a negative minimum becomes 0.
int Supervisor::NextGapMs() {
    const int low = std::max(0, options_.signInGapMinMs);
    const int high = std::max(low, options_.signInGapMaxMs);
    return std::uniform_int_distribution<int>(low, high)(random_);
}

void Supervisor::LaunchDue() {
    const QDateTime now = clock_.Now();
    // An invalid time means that nothing was launched yet, so the first name goes at once. With
    // three names and a gap of 8000 ms, one is launched, the loop stops, and the timer is armed
    // for 8000 ms. Names skipped below use up no gap, but a launch that fails does.
    while (!queue_.isEmpty() && (!nextLaunchAt_.isValid() || now >= nextLaunchAt_)) {
        Account* account = Find(queue_.takeFirst());
        if (account == nullptr || !account->wanted || account->bot || ElsewhereHolds(*account)) {
            continue;
        }
        Launch(*account);
        nextLaunchAt_ = now.addMSecs(NextGapMs());
    }
    if (!queue_.isEmpty()) {
        Arm(*launchTimer_, now.msecsTo(nextLaunchAt_));
    }
}

void Supervisor::Launch(Account& account) {
    AccountView& view = account.view;
    ReadFolderFacts(account);
    // Clears what the last bot told and would now mislead. The count of faults stays, because it
    // must grow across restarts until a cycle goes through.
    view.energy = -1;
    view.nextCycle = {};
    view.needsYou.clear();
    view.botMessage.clear();
    account.endExplained = false;
    account.bot = std::make_unique<AccountBot>(clock_, *job_, options_.stopGraceMs);
    Account* raw = &account;
    // Connected before Start, so that no early event or end is missed.
    connect(account.bot.get(), &AccountBot::EventArrived, this,
            [this, raw](const BotEvent& event) { OnEvent(*raw, event); });
    connect(account.bot.get(), &AccountBot::Ended, this,
            [this, raw](int exitCode, bool crashed) { OnEnded(*raw, exitCode, crashed); });
    QStringList arguments = options_.botArguments;
    // Whoever watches this supervisor tells the player (one setup for all
    // the accounts, one reader of the commands): the bot tells no one.
    arguments << QStringLiteral("--events") << QStringLiteral("--no-telegram");
    if (!account.bot->Start(options_.botProgram, arguments, view.folder)) {
        // QProcess does not emit finished for a program that failed to start, so OnEnded does not
        // run and the cleanup is done here.
        account.bot.reset();
        account.wanted = false;
        view.needsYou = QStringLiteral("не удалось запустить программу бота (%1)")
                            .arg(QDir::toNativeSeparators(options_.botProgram));
        Enter(account, AccountState::NeedsYou);
        // Told once: it is not tried again until the player starts it.
        BotReport report;
        report.kind = BotReportKind::BotNotStarted;
        report.at = clock_.Now();
        report.detail = view.needsYou;
        Q_EMIT Reported(view.name, report);
        return;
    }
    view.pid = account.bot->Pid();
    Enter(account, AccountState::SigningIn);
}

// --- stopping ---

void Supervisor::StopBot(Account& account) {
    // Closes each way to a new launch: the flag that OnEnded and Watch look at, the place in the
    // queue and the restart pause. The flag has to fall before the bot's Stop, or its end would be
    // taken for a restart.
    account.wanted = false;
    queue_.removeAll(account.view.name);
    account.restartTimer->SetEnabled(false);
    if (account.bot) {
        account.bot->Stop();  // Stopped once it has ended
        return;
    }
    // NeedsYou is kept, so that its reason stays visible after a stop.
    if (!ElsewhereHolds(account) && account.view.state != AccountState::NeedsYou) {
        Enter(account, AccountState::Stopped);
    }
}

// --- watching ---

void Supervisor::OnEvent(Account& account, const BotEvent& event) {
    AccountView& view = account.view;
    // Cases that break share the signal at the end. Those that return have signalled through
    // Enter, passed a report on, or found nothing to change.
    switch (event.kind) {
        case BotEventKind::Start:
            view.pid = event.pid;
            break;
        case BotEventKind::SignedIn:
            view.login = event.login;
            view.portal = event.portal;
            Enter(account, AccountState::Running);
            return;
        case BotEventKind::Log:
            view.lastLine = event.text;
            view.lastLineTime = event.time;
            ++view.logLines;
            break;
        case BotEventKind::Cycle:
            view.nextCycle = event.next;
            view.faults = 0;
            ++view.cycles;
            // A cycle ends Stalled, but not Failing, which lasts until a Health event says
            // otherwise.
            if (view.state == AccountState::Stalled) {
                Enter(account, AccountState::Running);
                return;
            }
            break;
        case BotEventKind::Energy:
            view.energy = event.energy;
            break;
        case BotEventKind::Today:
            view.today = event.today;
            break;
        case BotEventKind::Health:
            // Ignored before the sign-in. Good health lifts only Failing; a stalled account has to
            // show a finished cycle.
            if (event.failing && SignedIn(view.state)) {
                Enter(account, AccountState::Failing);
                view.since = event.since.isValid() ? event.since : view.since;
            } else if (!event.failing && view.state == AccountState::Failing) {
                Enter(account, AccountState::Running);
            }
            return;
        case BotEventKind::Exit:
            view.botMessage = event.text;
            break;
        case BotEventKind::Cities:
            view.cities = event.cities;
            break;
        case BotEventKind::Report:
            account.endExplained = account.endExplained || ExplainsEnd(event.report.kind);
            Q_EMIT Reported(view.name, event.report);
            return;
    }
    Q_EMIT AccountChanged(view.name);
}

void Supervisor::OnEnded(Account& account, int exitCode, bool crashed) {
    // Read now, because the account gives the bot up in the next step. ElsewhereHolds and
    // LaunchDue need that pointer to be null to do their work further down.
    const bool stopAsked = account.bot->StopAsked();
    // The bot object is in the middle of telling this.
    account.bot.release()->deleteLater();
    AccountView& view = account.view;
    view.pid = 0;
    view.exitCode = exitCode;
    view.crashed = crashed;
    if (stopAsked) {
        if (account.wanted) {
            Enqueue(account);  // a restart
        } else {
            Enter(account, AccountState::Stopped);
        }
    } else if (!account.wanted) {
        // Reached when the process ended by itself just before a stop: StopBot cleared the flag,
        // but the bot's Stop returned early because nothing was running any more.
        Enter(account, AccountState::Stopped);
    } else {
        const ExitMeaning meaning = MeaningOfExit(exitCode, crashed);
        switch (meaning.kind) {
            case ExitKind::NeedsPlayer:
                // Ends the attempts for this run only; the saved list still holds the name.
                account.wanted = false;
                view.needsYou = meaning.reason;
                Enter(account, AccountState::NeedsYou);
                break;
            case ExitKind::RunsElsewhere:
                // While the other bot is there the account stays wanted, and Watch takes over. If
                // it has already gone, a restart after a pause is the way on.
                if (ElsewhereHolds(account)) {
                    break;
                }
                ScheduleRestart(account);
                break;
            case ExitKind::Stopped:
            // Stopped by someone else than this supervisor (a SIGTERM from
            // outside): it is wanted, so it runs again.
            case ExitKind::Fault:
                ScheduleRestart(account);
                break;
        }
        // Comes after ScheduleRestart, whose fault count and restart time go into the message.
        TellUnexpectedEnd(account, meaning);
    }
    // Checked last, since queueing above may already have launched a new bot. It can also hold in
    // the middle of a run, when the only running bot ends, so the signal does not by itself mean
    // that an exit was asked for.
    if (AllEnded()) {
        Q_EMIT AllBotsEnded();
    }
}

void Supervisor::ScheduleRestart(Account& account) {
    AccountView& view = account.view;
    ++view.faults;
    // The pause doubles with each fault in a row up to the longest one. With a first pause of 5000
    // and a longest of 600000, faults 1, 2 and 4 give 5000, 10000 and 40000, and fault 8 would
    // give 640000 but gets 600000. The shift stops at 20, which keeps the product within 64 bits
    // however long the loop goes on.
    const qint64 pause = std::min<qint64>(static_cast<qint64>(options_.firstRestartMs)
                                              << std::min(view.faults - 1, 20),
                                          options_.longestRestartMs);
    Enter(account, AccountState::Restarting);
    view.restartAt = view.since.addMSecs(pause);
    Arm(*account.restartTimer, pause);
}

// A polite stop from outside and a folder taken by another bot are no
// surprise; a crash, a kill, a failed start and an end only the player can
// mend are, unless the bot said why itself.
void Supervisor::TellUnexpectedEnd(Account& account, const ExitMeaning& meaning) {
    const AccountView& view = account.view;
    QString how = view.crashed ? QStringLiteral("процесс упал или был убит")
                               : QStringLiteral("завершился с кодом %1").arg(view.exitCode);
    switch (meaning.kind) {
        case ExitKind::Stopped:
        case ExitKind::RunsElsewhere:
            return;
        case ExitKind::Fault:
            // Tested after the count has grown, so the first fault arrives here as 1 and is told.
            if (!WorthTelling(view.faults)) {
                return;
            }
            how +=
                view.faults > 1 ? QStringLiteral(" (%1-й раз подряд)").arg(view.faults) : QString();
            how += QStringLiteral("; перезапуск через ") +
                   PauseText(view.since.msecsTo(view.restartAt)) + u'.';
            break;
        case ExitKind::NeedsPlayer:
            if (account.endExplained) {
                return;
            }
            how += QStringLiteral("; не перезапущен: ") + meaning.reason + u'.';
            break;
    }
    BotReport report;
    report.kind = BotReportKind::BotEnded;
    report.at = clock_.Now();
    report.detail = how;
    Q_EMIT Reported(view.name, report);
}

void Supervisor::Watch() {
    const QDateTime now = clock_.Now();
    for (const auto& [name, account] : accounts_) {
        AccountView& view = account->view;
        if (account->bot) {
            // Without a known next cycle, as right after a launch, an account cannot count as
            // stalled. Signing in is not timed here either.
            if ((view.state == AccountState::Running || view.state == AccountState::Failing) &&
                view.nextCycle.isValid() && view.nextCycle.msecsTo(now) > kStalledAfterMs) {
                Enter(*account, AccountState::Stalled);
            }
            continue;
        }
        // Waiting and Restarting are left to the queue and the timer, and NeedsYou to the player.
        if (view.state == AccountState::Stopped || view.state == AccountState::RunsElsewhere) {
            // A unit or a lone window may take the folder or let it go at
            // any time; one that was wanted here starts once it is free.
            if (!ElsewhereHolds(*account) && account->wanted) {
                Enqueue(*account);
            }
        }
    }
}

}  // namespace kamora
