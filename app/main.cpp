// kamora-bot: the window program, or with "--headless" the bot without one.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/message_display.h"
#include "app/screenshot.h"
#include "app/unit1.h"
#include "bot/bot.h"

namespace {

constexpr int kExitUnusable = 1;
constexpr int kExitUsage = 2;

int Fail(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    kamora::ShowError(nullptr, QStringLiteral("Kamora"), text);
    return kExitUnusable;
}

std::unique_ptr<kamora::Clock> MakeClock(double timeScale) {
    if (timeScale > 0) {
        return std::make_unique<kamora::ScaledClock>(timeScale);
    }
    return std::make_unique<kamora::SystemClock>();
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList arguments = kamora::ArgumentList(argc, argv);
    if (kamora::WantsHeadless(arguments)) {
        return RunHeadless(argc, argv);
    }
    const kamora::WindowOptions options = kamora::ParseWindowOptions(arguments);
    if (options.help) {
        std::fputs(qPrintable(kamora::UsageText()), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "kamora-bot: %s\n\n%s", qPrintable(options.error),
                     qPrintable(kamora::UsageText()));
        return kExitUsage;
    }

    QApplication app(argc, argv);
    // The window hides to the tray; closing a message box while it is hidden
    // must not end the program. Closing the window ends it explicitly.
    QApplication::setQuitOnLastWindowClosed(false);

    kamora::ServiceConfig config;
    try {
        config = kamora::ServiceConfig::FromArguments(arguments);
    } catch (const kamora::ConfigError& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
    const std::unique_ptr<kamora::Clock> clock = MakeClock(options.timeScale);
    kamora::PasswordVault vault(kamora::PasswordVault::KeyStore::Automatic);
    kamora::Bot bot(config, *clock, vault);

    std::unique_ptr<kamora::TForm1> form;
    try {
        form = std::make_unique<kamora::TForm1>(bot);
    } catch (const kamora::SettingsWriteError& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
    if (options.minimized) {
        form->StartInTray();
    } else {
        form->show();
    }
    if (options.signIn) {
        QTimer::singleShot(0, form.get(), [&form] { form->sButton20Click(); });
    }
    if (!options.screenshotFile.isEmpty()) {
        kamora::ScheduleScreenshot(*form, bot, options.screenshotFile, options.screenshotMoment);
    }
    QApplication::exec();
    return 0;
}
