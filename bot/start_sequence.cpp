// StartBot: from a successful sign-in to a running bot.
#include <exception>

#include "bot/answer_values.h"
#include "bot/bot.h"
#include "game/extract_tag.h"
#include "net/retries_cancelled.h"
#include "net/single_line.h"

namespace kamora {

namespace {

// A version page that answered no version is asked again as a request that
// failed is: the same log line, the same pause.
const QString kServiceDown = QStringLiteral("Сервер не доступен!");
constexpr int kVersionRetryPauseMs = 1000;

QString ServiceGamePath(const ServiceConfig& config, const StateRecord& state) {
    return config.ServiceBaseUrl + state.GameConfig.Value(QStringLiteral("GameName")).toLower();
}

}  // namespace

QUrl Bot::DownloadPageUrl() const {
    return QUrl(config_.ServiceBaseUrl + QStringLiteral("download.php?game=kamora"));
}

void Bot::sSkinProvider1TitleButtons0MouseDown() {
    Ui().OpenUrl(DownloadPageUrl());
}

void Bot::CheckBetaNotice() {
    const QString notice =
        network_->HttpGet(ServiceGamePath(config_, state_) + QStringLiteral("/beta.txt"));
    Ui().SetTitleButtonVisible(notice != state_.EditionSuffix);
}

QString Bot::CurrentVersion() {
    const QString url = ServiceGamePath(config_, state_) + QStringLiteral("/curver.php");
    for (;;) {
        const QString answer = network_->HttpGet(url);
        // Only a real, different version may refuse the start for good: one
        // garbled answer or an error page is no word on the version at all.
        if (IsVersionText(answer)) {
            return answer;
        }
        // An answer came: whatever failed, it was not the way there.
        network_->ReportFailure(kServiceDown, HttpResult{});
        ThrowIfSignInCancelled();
        network_->PumpWait(kVersionRetryPauseMs);
        ThrowIfSignInCancelled();
    }
}

void Bot::StartBot() {
    if (botStarted_) {
        return;
    }
    try {
        RunStartSequence();
    } catch (const RetriesCancelled&) {
        // The user ended the sign-in while the publisher did not answer: the
        // window stays, signed out.
        throw;
    } catch (const std::exception& error) {
        // The application closes; the log is the one place where the user can
        // still read why.
        WriteLog(QStringLiteral("Ошибка запуска: ") + QString::fromUtf8(error.what()));
        Ui().CloseApplication();
    } catch (...) {
        WriteLog(QStringLiteral("Ошибка запуска: неизвестная ошибка."));
        Ui().CloseApplication();
    }
}

void Bot::RunStartSequence() {
    FrontEnd& ui = Ui();
    CheckBetaNotice();

    const QString version = CurrentVersion();
    if (version != state_.Version) {
        // The answer is the publisher's text: one short line of it for the log.
        WriteLog(QStringLiteral("Вход не выполнен: требуется более новая версия бота (") +
                 SingleLine(version.trimmed()).left(32) + QStringLiteral(")."));
        Report(BotReportKind::VersionRequired, SingleLine(version.trimmed()).left(32));
        ui.ShowMessage(
            QStringLiteral(
                "Уважаемые пользователи, на нашем сайте доступна более новая версия бота «") +
            state_.GameConfig.Value(QStringLiteral("GameName")) + u'@' + config_.Brand +
            QStringLiteral(": ") + version +
            QStringLiteral(" Для продолжения работы бота, Вам необходимо скачать ее и установить, "
                           "все настройки будут сохранены."));
        return;
    }

    botStarted_ = true;
    // A running bot is not stopped by a settings file it cannot write (a full
    // disk): it says so once and plays on with the choices it holds.
    settings_->KeepWritesThroughFailures([this](const QString& text) { WriteLog(text); });
    ui.EnterRunningState();
    LoadActionSettings();
    LoadFriendsAtStart();
    network_->IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));

    LoadCities(game_->CallGame(QStringLiteral("method=getCities")));

    const QString rewardsInfo =
        game_->CallGame(QStringLiteral("method=getAllBuildingsRewardsInfo"));
    if (const auto seconds =
            ParseSeconds(ExtractTag(rewardsInfo, QStringLiteral("timetoprofit")))) {
        SetNextProfitTime(ToDayTime(clock_.Now()) + *seconds / 86400.0);
    }

    // Energy ticks that came while the calls above waited are overwritten:
    // the game's figure is the one that counts.
    SetEnergy(0);
    const QString info = game_->CallGame(QStringLiteral("method=getInfo"));
    if (const auto energy = ParseWholeNumber(ExtractTag(info, QStringLiteral("energy")))) {
        SetEnergy(*energy);
    }

    timer1_->SetEnabled(true);
    Q_EMIT Started();
    Timer1Timer();
}

}  // namespace kamora
