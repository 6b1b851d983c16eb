// StartBot: from a successful sign-in to a running bot.
#include <exception>

#include "bot/answer_values.h"
#include "bot/bot.h"
#include "game/extract_tag.h"
#include "net/retries_cancelled.h"

namespace kamora {

namespace {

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

    const QString version =
        network_->HttpGet(ServiceGamePath(config_, state_) + QStringLiteral("/curver.php"));
    if (version != state_.Version) {
        // The answer is the publisher's text: one short line of it for the log.
        WriteLog(QStringLiteral("Вход не выполнен: требуется более новая версия бота (") +
                 version.simplified().left(32) + QStringLiteral(")."));
        Report(BotReportKind::VersionRequired, version.simplified().left(32));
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
