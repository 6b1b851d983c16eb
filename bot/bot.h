#pragma once
// The bot: owner of the state record, the settings file, the log, the network
// clients and the timers, and the operations of the sign-in, the start
// sequence, the action cycle and the city missions. It runs without a window:
// the window (or the headless runner) is a FrontEnd.

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <random>

#include "bot/daily_gate.h"
#include "bot/front_end.h"
#include "common/clock.h"
#include "common/service_config.h"
#include "common/state_record.h"
#include "game/game_api.h"
#include "net/network.h"
#include "social/sign_in.h"
#include "store/activity_log.h"
#include "store/password_vault.h"
#include "store/proxy_settings.h"
#include "store/settings.h"

namespace kamora {

struct BotPaths {
    QString settingsFile = QStringLiteral("./options.ini");
    QString logFolder = QStringLiteral("log");
};

// How the game answered the calls of one cycle: at least one with the game's
// answer, none although calls went out, or the cycle made no game call.
enum class CycleReach { NoCalls, Answered, Unanswered };

class Bot : public QObject {
    Q_OBJECT
  public:
    Bot(const ServiceConfig& config, Clock& clock, PasswordVault& vault, BotPaths paths = {});
    ~Bot() override;

    // Must be called once before anything else runs (the window calls it from
    // its constructor once its controls exist).
    void AttachFrontEnd(FrontEnd* frontEnd) { ui_ = frontEnd; }

    // --- sign-in (the button "Автоматическая авторизация") ---
    // Trims the form, refuses an empty one, signs in, parses the launch
    // parameters, starts the bot, then stores or erases the credentials.
    void sButton20Click();
    // Ends a running sign-in at the next pause between two attempts of its
    // requests, with one log line; the bot stays signed out. Nothing happens
    // once the bot runs.
    void CancelSignIn();
    // Once the bot runs, stores or erases the saved login and password at
    // once, as "Сохранить логин и пароль" now says (before, the sign-in does
    // it when it ends).
    void ApplySaveCredentials();

    // --- start sequence ---
    void StartBot();
    void CheckBetaNotice();
    void sSkinProvider1TitleButtons0MouseDown();
    QUrl DownloadPageUrl() const;

    // --- action cycle ---
    // Runs one cycle; a call while a cycle runs is deferred and runs once when
    // it ends.
    void Timer1Timer();
    void Timer2Timer();  // Energy + 1
    bool CycleRunning() const { return cycleRunning_; }
    // Of the cycle that ended last (NoCalls before the first).
    CycleReach LastCycleReach() const { return lastCycleReach_; }

    // --- city missions ---
    void LoadCities(const QString& getCitiesAnswer);
    void PickMission();
    void RunCityMissions();
    // The user chose a city: loads its missions, then saves the selection of
    // that moment.
    void sComboBox4Change();
    // Figures of the last RunCityMissions call (for the benchmark and status).
    struct MissionRunStats {
        qint64 steps = 0;         // step requests answered (not "-1")
        qint64 refreshes = 0;     // end-marker refreshes
        qint64 maxNesting = 0;    // deepest nested run reached
        int maxStackEntries = 0;  // largest size of the run-length stack
    };
    const MissionRunStats& LastMissionRun() const { return missionStats_; }

    // --- settings handlers shared with the window ---
    void sPageControl4Change(int tabIndex);  // Portal := tab, saved
    void sCheckBoxClick(const QString& checkBox, bool checked);
    void sComboBox1Change(const QString& comboBox, int index);
    void LoadActionSettings();
    void sCheckBox4Click(bool checked) { network_->sCheckBox4Click(checked); }

    // Why the account's proxy in options.ini cannot be used (one Russian
    // line); empty when it can, or when there is none. With a problem the
    // sign-in refuses to start: nothing of the account may go direct.
    QString ProxyProblem() const { return proxy_.problem; }
    bool HasAccountProxy() const { return proxy_.proxy.Active(); }

    // The saved sign-in form (for the window's constructor and headless mode).
    int SavedPortal() const;
    QString SavedLogin() const;
    QString SavedPassword() const;

    // --- parts ---
    StateRecord& State() { return state_; }
    const StateRecord& State() const { return state_; }
    Settings& TheSettings() { return *settings_; }
    ActivityLog& Log() { return *log_; }
    Network& Net() { return *network_; }
    GameApi& Game() { return *game_; }
    SocialSignIn& Social() { return *social_; }
    Timer& Timer1() { return *timer1_; }
    Timer& Timer2() { return *timer2_; }
    Clock& TheClock() { return clock_; }
    const ServiceConfig& Config() const { return config_; }
    void WriteLog(const QString& text);  // a log file that cannot be written is ignored
    // Passes a report to the front end, stamped with the bot's clock.
    void Report(BotReportKind kind, const QString& detail = {},
                ServiceKind service = ServiceKind::GameServer);

    // The duel picks' generator is seeded from the clock at construction;
    // tests reseed it to make the picks repeatable.
    void SeedRandom(quint32 seed) { random_.seed(seed); }
    bool BotStarted() const { return botStarted_; }
    bool SignInRunning() const { return signInRunning_; }

  Q_SIGNALS:
    // The bot is running (StartBot reached the first cycle).
    void Started();
    // Energy, NextProfitTime or the next cycle time changed (status displays).
    void StatusChanged();
    void CycleFinished();

  private:
    void RunOneCycle();
    FrontEnd& Ui();

    // Sign-in button.
    void SignIn(const QString& login, const QString& password);
    void StoreCredentials(const QString& login, const QString& password);
    // Reads the account's proxy from options.ini and hands it to the network
    // (bot/account_proxy.cpp).
    void ApplyProxySetting();
    // A proxy password written by hand in the clear is written protected.
    void ProtectClearProxyPassword();
    // Start sequence after the version check.
    void RunStartSequence();
    // The publisher's current version, asked until the page answers one.
    QString CurrentVersion();
    // The user ended the sign-in: its retries stop with RetriesCancelled.
    bool SignInCancelled() const;
    void ThrowIfSignInCancelled() const;

    // The steps of one cycle, in their order; each is guarded by the caller.
    struct CycleStamp {
        QDate date;     // CycleDate: today, no time
        QDateTime now;  // CycleNow
    };
    bool GateOpen(const DailyGate& gate, const CycleStamp& stamp) const;
    void CloseGate(const DailyGate& gate, const CycleStamp& stamp);
    void StepMissions();
    void StepDailyTasks(const CycleStamp& stamp);
    void StepDuels(const CycleStamp& stamp);
    void StepCigarettes();
    void StepBuildingRewards();
    void StepCollectPresents(const CycleStamp& stamp);
    void StepSendPresents(const CycleStamp& stamp);
    void StepVotes(const CycleStamp& stamp);
    // The friends today's vote has still to reach: every friend, or on the
    // day of a vote that reached only some, those it did not reach.
    QStringList FriendsOwedAVote(const QDate& day) const;
    void SetNextInterval();

    // Keeping the friends and the cities fresh over weeks of running.
    void LoadFriendsAtStart();
    // A friends load with what follows from it: a failure arms a reload at
    // the next cycle, Moi Mir's refused session a new sign-in (once a day).
    void ReloadFriends(int attempts);
    void OnSessionRefused();
    // Signs in again in the background for a new Moi Mir session key; false
    // when there are no saved credentials or the sign-in failed.
    bool SignInAgain();
    void RefreshListsIfDue(const CycleStamp& stamp);
    // getCities again; the cities that come back replace the list, keeping
    // the chosen city by its id. False (nothing changed) when none came back.
    bool ReloadCities();
    // Before missions: a city list or mission table that never loaded is
    // asked for again, at most once per cycle.
    void EnsureCities();
    void PlayMissions();
    // While no friends list ever loaded, the duels, presents and votes
    // neither run nor write their dates: the day's work for them is still to do.
    bool FriendStepsMayRun() const { return state_.FriendsLoaded; }

    // City missions.
    CityList CitiesOf(const QString& getCitiesAnswer) const;
    void ShowCities(const CityList& cities);
    void SelectSavedCity();
    QString CurrentCityId();
    void SetEnergy(qint32 energy);
    void SetNextProfitTime(DayTime when);
    // The game log line of a step: errors reach the caller (the cycle step).
    void WriteStepLog(const QString& text);
    void TellKeyHolder();

    const ServiceConfig& config_;
    Clock& clock_;
    PasswordVault& vault_;
    StateRecord state_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<ActivityLog> log_;
    std::unique_ptr<Network> network_;
    std::unique_ptr<GameApi> game_;
    std::unique_ptr<SocialSignIn> social_;
    std::unique_ptr<Timer> timer1_;
    std::unique_ptr<Timer> timer2_;
    FrontEnd* ui_ = nullptr;
    bool cycleRunning_ = false;
    bool cycleDeferred_ = false;
    bool signInRunning_ = false;
    bool cancelSignIn_ = false;
    bool botStarted_ = false;
    std::mt19937 random_;
    MissionRunStats missionStats_;
    ProxyReading proxy_;
    std::optional<PasswordVault::KeyStore> toldKeyHolder_;  // said in the log this run

    QString botLogin_;               // the login the running bot signed in with
    QDate listsDay_;                 // the day the friends and cities were last loaded
    QDate signedInAgainOn_;          // the day of the last background sign-in
    bool friendsReloadDue_ = false;  // the last friends load failed
    bool citiesAskedThisCycle_ = false;
    bool missionTableLoaded_ = false;
    qint64 cyclesRun_ = 0;
    CycleReach lastCycleReach_ = CycleReach::NoCalls;
    QSet<QString> votesOwed_;  // friends whose vote of votesOwedOn_ did not go through
    QDate votesOwedOn_;
};

}  // namespace kamora
