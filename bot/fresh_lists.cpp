// Keeping the friends and the cities fresh for a bot that runs for weeks: a
// load that failed is tried again instead of leaving a feature off for the
// life of the process, both lists are loaded again each day, and Moi Mir's
// session key, which expires, is renewed by signing in again.
#include <QProcessEnvironment>

#include "bot/bot.h"
#include "net/single_line.h"
#include "store/account_choices.h"

namespace kamora {

namespace {

// A cycle does not wait for the social network as the start does: after
// these many unanswered attempts the list stays as it was until the next
// cycle.
constexpr int kCycleFriendsAttempts = 3;

}  // namespace

void Bot::LoadFriendsAtStart() {
    listsDay_ = clock_.Now().date();
    ReloadFriends(0);
}

void Bot::ReloadFriends(int attempts) {
    switch (social_->LoadFriends(attempts)) {
        case FriendsLoad::Loaded:
            friendsReloadDue_ = false;
            break;
        case FriendsLoad::Failed:
            friendsReloadDue_ = true;
            break;
        case FriendsLoad::SessionRefused:
            OnSessionRefused();
            break;
    }
}

void Bot::OnSessionRefused() {
    // Whatever happens below, the next try is the next day's refresh: a
    // refused session is not mended by asking again each cycle.
    friendsReloadDue_ = false;
    const QDate today = clock_.Now().date();
    if (signedInAgainOn_ == today) {
        WriteLog(
            QStringLiteral("Сессия Мой Мир снова истекла. Повторный вход будет завтра, "
                           "а пока список друзей остаётся прежним."));
        return;
    }
    if (!SignInAgain()) {
        return;
    }
    switch (social_->LoadFriends(kCycleFriendsAttempts)) {
        case FriendsLoad::Loaded:
            break;
        case FriendsLoad::Failed:
            friendsReloadDue_ = true;
            break;
        case FriendsLoad::SessionRefused:
            WriteLog(
                QStringLiteral("Не удалось получить список друзей: Мой Мир не принял и "
                               "новую сессию."));
            break;
    }
}

bool Bot::SignInAgain() {
    // The headless runner's password comes from the environment; otherwise
    // only a password saved for the very login the bot runs with will do.
    QString password =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("KAMORA_PASSWORD"));
    if (password.isEmpty() && !botLogin_.isEmpty() && SavedLogin() == botLogin_) {
        password = SavedPassword();
    }
    if (botLogin_.isEmpty() || password.isEmpty()) {
        WriteLog(
            QStringLiteral("Сессия Мой Мир истекла, а логин и пароль не сохранены, "
                           "поэтому войти заново нельзя. Список друзей остаётся прежним."));
        Report(BotReportKind::SessionSignInFailed, QStringLiteral("логин и пароль не сохранены"));
        return false;
    }
    signedInAgainOn_ = clock_.Now().date();
    WriteLog(QStringLiteral("Сессия Мой Мир истекла, входим заново."));
    network_->IdCookieManager1().Clear();
    const QString page = social_->SignInAndFetchAppPage(botLogin_, password);
    QString message;
    if (!social_->ParseLaunchParams(page, &message)) {
        WriteLog(QStringLiteral("Вход не выполнен: ") + message.simplified());
        Report(BotReportKind::SessionSignInFailed, message.simplified());
        return false;
    }
    return true;
}

void Bot::RefreshListsIfDue(const CycleStamp& stamp) {
    // Only a started bot has lists to refresh; the day turns at midnight, as
    // for the daily gates.
    if (listsDay_.isValid() && stamp.date != listsDay_) {
        listsDay_ = stamp.date;
        ReloadFriends(kCycleFriendsAttempts);
        citiesAskedThisCycle_ = true;
        ReloadCities();
        return;
    }
    // The start's own first cycle follows the failed load within seconds:
    // the next one tries again.
    if (friendsReloadDue_ && cyclesRun_ > 1) {
        ReloadFriends(kCycleFriendsAttempts);
    }
}

bool Bot::ReloadCities() {
    const CityList cities = CitiesOf(game_->CallGame(QStringLiteral("method=getCities")));
    if (cities.IsEmpty()) {
        return false;  // a player never loses every city: the list stays
    }
    FrontEnd& ui = Ui();
    const int chosenIndex = ui.CurrentCityIndex();
    const bool hadChoice = chosenIndex >= 0 && chosenIndex < state_.CityList.Count();
    const QString chosenId = hadChoice ? state_.CityList.IdAt(chosenIndex) : QString();
    const QString chosenName = hadChoice ? state_.CityList.NameAt(chosenIndex) : QString();

    state_.CityList = cities;
    ShowCities(cities);
    int keptIndex = -1;
    for (int i = 0; hadChoice && i < cities.Count(); ++i) {
        if (cities.IdAt(i) == chosenId) {
            keptIndex = i;
            break;
        }
    }
    if (keptIndex >= 0) {
        ui.SelectCity(keptIndex);
        // The saved choice is a position: it follows the city it stands for.
        if (ReadChoice(*settings_, Choice::City, 0) != keptIndex) {
            sComboBox1Change(ChoiceKey(Choice::City), keptIndex);
        }
    } else {
        SelectSavedCity();
        if (hadChoice) {
            // Both names are the server's words: a line break in one would
            // end the log line and let the rest pose as a line of its own.
            const QString now = SingleLine(ui.CurrentCityText());
            WriteLog(QStringLiteral("Города «") + SingleLine(chosenName) +
                     (now.isEmpty() ? QStringLiteral("» больше нет, город для ходок не выбран.")
                                    : QStringLiteral("» больше нет, ходки пойдут в городе «") +
                                          now + QStringLiteral("».")));
        }
    }
    PickMission();
    return true;
}

void Bot::EnsureCities() {
    if (citiesAskedThisCycle_) {
        return;
    }
    if (state_.CityList.IsEmpty()) {
        citiesAskedThisCycle_ = true;
        ReloadCities();
    } else if (!missionTableLoaded_) {
        // The cities came but their missions did not: without a table no run
        // would ever ask for one.
        citiesAskedThisCycle_ = true;
        PickMission();
    }
}

void Bot::PlayMissions() {
    if (botStarted_) {
        EnsureCities();
    }
    RunCityMissions();
}

}  // namespace kamora
