// The timed action cycle (Timer1) and the energy tick (Timer2).
#include <algorithm>
#include <cmath>
#include <limits>

#include "bot/answer_values.h"
#include "bot/bot.h"
#include "bot/flag_scope.h"
#include "game/extract_tag.h"
#include "game/game_answer.h"
#include "store/account_choices.h"

namespace kamora {

namespace {

const QString kOptions = QStringLiteral("Options");

constexpr qint64 kMinCycleMs = 60000;
constexpr qint64 kMaxCycleMs = 3600000;
constexpr int kCycleMarginMs = 1000;

// A step whose request failed (CallGame has logged why) or came back with
// something that is not the game's answer (IsGameAnswer) must not claim the
// action as done: it says so, leaves its gate open and the next cycle tries
// again.
QString RetryLine(const QString& action) {
    return QStringLiteral("Не удалось ") + action +
           QStringLiteral(", попробуем в следующем цикле.");
}

// Each step of the cycle stands alone: whatever goes wrong inside one (a
// settings write refused, a log file locked) ends that step where it happened
// and the cycle goes on with the next.
template <typename Step>
void Guarded(Step&& step) {
    try {
        step();
    } catch (...) {
    }
}

bool Checked(FrontEnd& ui, Choice box) {
    return ui.IsChecked(ChoiceKey(box));
}

// Milliseconds from now until `when`, truncated toward zero. Day-based
// arithmetic leaves a rounding residue of far below a millisecond (a whole
// 300000 ms can come out as 299999.9999); it is snapped to the whole
// millisecond first so that truncation does not lose one.
qint64 MsUntil(DayTime when, DayTime now) {
    double ms = (when - now) * kMsPerDay;
    const double nearest = std::round(ms);
    if (std::abs(ms - nearest) < 0.001) {
        ms = nearest;
    }
    ms = std::clamp(ms, -1e15, 1e15);
    return static_cast<qint64>(std::trunc(ms));
}

}  // namespace

void Bot::Timer2Timer() {
    // The game may report the largest energy there is; a tick past it would
    // wrap to the most negative and stop every mission for good.
    if (state_.Energy < std::numeric_limits<qint32>::max()) {
        ++state_.Energy;
    }
    Q_EMIT StatusChanged();
}

void Bot::Timer1Timer() {
    // Requests pump events, so a tick can arrive while a cycle (or the first
    // run inside StartBot) is still going. Running a second cycle on top would
    // read the same unwritten gate dates and repeat the same actions; the tick
    // is kept and run once when the current cycle has finished.
    if (cycleRunning_) {
        cycleDeferred_ = true;
        return;
    }
    FlagScope running(cycleRunning_);
    do {
        cycleDeferred_ = false;
        RunOneCycle();
    } while (cycleDeferred_);
}

bool Bot::GateOpen(const DailyGate& gate, const CycleStamp& stamp) const {
    const QString key = QString::fromLatin1(gate.key);
    const QDate last = settings_->ReadDate(kOptions, key, GateDefaultDate(gate, stamp.date));
    return GateIsOpen(gate, last, stamp.now);
}

void Bot::CloseGate(const DailyGate& gate, const CycleStamp& stamp) {
    settings_->WriteDate(kOptions, QString::fromLatin1(gate.key), stamp.date);
}

void Bot::RunOneCycle() {
    CycleStamp stamp;
    stamp.now = clock_.Now();
    stamp.date = stamp.now.date();
    ++cyclesRun_;
    citiesAskedThisCycle_ = false;
    const qint64 callsBefore = game_->Calls();
    const qint64 answersBefore = game_->GameAnswers();

    Guarded([&] { RefreshListsIfDue(stamp); });
    Guarded([&] { StepMissions(); });
    Guarded([&] { StepDailyTasks(stamp); });
    Guarded([&] { StepDuels(stamp); });
    Guarded([&] { StepCigarettes(); });
    Guarded([&] { StepBuildingRewards(); });
    Guarded([&] { StepCollectPresents(stamp); });
    Guarded([&] { StepSendPresents(stamp); });
    Guarded([&] { StepVotes(stamp); });
    SetNextInterval();
    lastCycleReach_ = game_->Calls() == callsBefore          ? CycleReach::NoCalls
                      : game_->GameAnswers() > answersBefore ? CycleReach::Answered
                                                             : CycleReach::Unanswered;
    Q_EMIT CycleFinished();
}

void Bot::StepMissions() {
    if (Checked(Ui(), Choice::Missions)) {
        PlayMissions();
    }
}

void Bot::StepDailyTasks(const CycleStamp& stamp) {
    if (!GateOpen(kUsersTasksGate, stamp)) {
        return;
    }
    if (!IsGameAnswer(game_->CallGame(QStringLiteral("method=getUsersTasks")))) {
        WriteStepLog(RetryLine(QStringLiteral("получить ежедневные задания")));
        return;
    }
    CloseGate(kUsersTasksGate, stamp);
}

void Bot::StepDuels(const CycleStamp& stamp) {
    if (!FriendStepsMayRun() || !Checked(Ui(), Choice::Duels) || !GateOpen(kDuelGate, stamp)) {
        return;
    }
    // The day's two duels count as done only when both went out; after a
    // failed one the next cycle fights both again.
    bool bothSent = true;
    if (!state_.FriendIds.isEmpty()) {
        for (int duel = 0; duel < 2; ++duel) {
            const auto count = state_.FriendIds.size();
            std::uniform_int_distribution<qsizetype> pick(0, count - 1);
            const QString enemy = state_.FriendIds.at(pick(random_));
            if (!IsGameAnswer(
                    game_->CallGame(QStringLiteral("method=challengeToDuel&enemy=") + enemy))) {
                bothSent = false;
                WriteStepLog(RetryLine(QStringLiteral("наехать на случайного друга")));
            } else {
                WriteStepLog(QStringLiteral("Наехали на случайного друга."));
            }
        }
    }
    if (bothSent) {
        CloseGate(kDuelGate, stamp);
    }
}

void Bot::StepCigarettes() {
    if (!Checked(Ui(), Choice::Cigarettes)) {
        return;
    }
    const QString office = game_->CallGame(QStringLiteral("method=office"));
    const qint32 ideas =
        ParseWholeNumber(ExtractTag(office, QStringLiteral("ideascount"))).value_or(0);
    if (ideas <= 0) {
        return;
    }
    const QString count = QString::number(ideas);
    if (!IsGameAnswer(game_->CallGame(QStringLiteral("getidea=") + count +
                                      QStringLiteral("&method=office")))) {
        WriteStepLog(RetryLine(QStringLiteral("собрать папиросы")));
        return;
    }
    WriteStepLog(QStringLiteral("Собрали папиросы(") + count + QStringLiteral(")."));
}

void Bot::StepBuildingRewards() {
    if (!Checked(Ui(), Choice::Rewards) || state_.NextProfitTime > ToDayTime(clock_.Now())) {
        return;
    }
    // Nothing collected: NextProfitTime stays due, so the next cycle tries
    // again, and the info request is not worth sending.
    if (!IsGameAnswer(game_->CallGame(QStringLiteral("method=getAllBuildingsRewards")))) {
        WriteStepLog(RetryLine(QStringLiteral("собрать прибыль")));
        return;
    }
    const QString info = game_->CallGame(QStringLiteral("method=getAllBuildingsRewardsInfo"));
    if (const auto seconds = ParseSeconds(ExtractTag(info, QStringLiteral("timetoprofit")))) {
        SetNextProfitTime(ToDayTime(clock_.Now()) + *seconds / 86400.0);
    }
    settings_->WriteDateTime(kOptions, QStringLiteral("TakeZone"), clock_.Now());
    WriteStepLog(QStringLiteral("Собрали прибыль."));
}

void Bot::StepCollectPresents(const CycleStamp& stamp) {
    if (!Checked(Ui(), Choice::CollectPresents) || !GateOpen(kTakeFoodGate, stamp)) {
        return;
    }
    if (!IsGameAnswer(game_->CallGame(QStringLiteral("method=useAllPresents")))) {
        WriteStepLog(RetryLine(QStringLiteral("собрать подогревы")));
    } else {
        CloseGate(kTakeFoodGate, stamp);
        WriteStepLog(QStringLiteral("Собрали подогревы."));
    }
    // Presents restore energy: the missions get a second chance.
    if (Checked(Ui(), Choice::Missions)) {
        PlayMissions();
    }
}

void Bot::StepSendPresents(const CycleStamp& stamp) {
    if (!FriendStepsMayRun() || !Checked(Ui(), Choice::SendPresents) ||
        !GateOpen(kGiveFoodGate, stamp)) {
        return;
    }
    const int presentId = Ui().PresentIndex() + 1;
    if (!IsGameAnswer(game_->CallGame(QStringLiteral("method=sendPresent&recipients=") +
                                      state_.FriendIds.join(u',') + QStringLiteral("&present_id=") +
                                      QString::number(presentId)))) {
        WriteStepLog(RetryLine(QStringLiteral("кинуть подогревы друзьям")));
        return;
    }
    CloseGate(kGiveFoodGate, stamp);
    WriteStepLog(QStringLiteral("Кинули подогревы друзьям."));
}

QStringList Bot::FriendsOwedAVote(const QDate& day) const {
    if (votesOwedOn_ != day) {
        return state_.FriendIds;
    }
    QStringList owed;
    for (const QString& id : state_.FriendIds) {
        if (votesOwed_.contains(id)) {
            owed.append(id);
        }
    }
    return owed;
}

void Bot::StepVotes(const CycleStamp& stamp) {
    FrontEnd& ui = Ui();
    if (!FriendStepsMayRun() || !Checked(ui, Choice::Votes) || !GateOpen(kFrStrGate, stamp)) {
        return;
    }
    // A friend whose vote failed is owed it for the rest of the day: the
    // gate stays open and the next cycle votes for the friends still owed
    // only, so that nobody is skipped until tomorrow and nobody voted twice.
    const QStringList friends = FriendsOwedAVote(stamp.date);
    const auto total = friends.size();
    votesOwed_ = QSet<QString>(friends.cbegin(), friends.cend());
    votesOwedOn_ = stamp.date;
    ui.ShowVoteGauge(static_cast<int>(total));
    try {
        for (qsizetype i = 0; i < total; ++i) {
            const QString answer = game_->CallGame(
                QStringLiteral("method=voteForFriend&vote=5&model_id=1&friend_uid=") + friends[i]);
            if (IsGameAnswer(answer)) {
                votesOwed_.remove(friends[i]);
            }
            ui.SetVoteProgress(static_cast<int>(i + 1));
        }
    } catch (...) {
        // The gauge must not stay on screen for a vote that ended early.
        ui.HideVoteGauge();
        throw;
    }
    ui.HideVoteGauge();
    const auto voted = total - votesOwed_.size();
    const QString votedLine = QStringLiteral("Прокачали бицуху друзьям(") + QString::number(voted) +
                              QStringLiteral(" из ") + QString::number(total) +
                              QStringLiteral(").");
    if (votesOwed_.isEmpty()) {
        CloseGate(kFrStrGate, stamp);
        WriteStepLog(votedLine);
        return;
    }
    if (voted > 0) {
        WriteStepLog(votedLine);
    }
    WriteStepLog(RetryLine(QStringLiteral("прокачать бицуху друзьям")));
}

void Bot::SetNextInterval() {
    const qint64 ms = std::clamp(MsUntil(state_.NextProfitTime, ToDayTime(clock_.Now())),
                                 kMinCycleMs, kMaxCycleMs);
    const int interval = static_cast<int>(ms) + kCycleMarginMs;
    if (interval != timer1_->Interval()) {
        timer1_->SetInterval(interval);
        Q_EMIT StatusChanged();
    }
}

void Bot::SetEnergy(qint32 energy) {
    state_.Energy = energy;
    Q_EMIT StatusChanged();
}

void Bot::SetNextProfitTime(DayTime when) {
    state_.NextProfitTime = when;
    Q_EMIT StatusChanged();
}

}  // namespace kamora
