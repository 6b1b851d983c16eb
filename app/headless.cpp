#include "app/headless.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <memory>

#include "app/headless_front_end.h"
#include "bot/bot.h"
#include "common/clock.h"
#include "common/service_config.h"
#include "common/shutdown.h"
#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora {
namespace {

// Exit codes of the headless mode (listed in --help).
enum ExitCode : int {
    kExitOk = 0,
    kExitConfig = 1,          // kamora.ini refused, options.ini not writable
    kExitUsage = 2,           // bad command line
    kExitNoCredentials = 3,   // no login or password, or an unusable login
    kExitLaunchParams = 4,    // the application page had no launch parameters
    kExitVersionRefused = 5,  // the publisher has a newer version
    kExitStartFailed = 7,     // an error ended the start sequence
};

const char kHelpExitCodes[] =
    "Exit codes:\n"
    "  0  stopped by SIGTERM or SIGINT\n"
    "  1  configuration refused (kamora.ini) or options.ini not writable\n"
    "  2  bad command line\n"
    "  3  no login or password (options.ini [user], --login, KAMORA_PASSWORD)\n"
    "  4  launch parameters not found (wrong login or password, or no internet)\n"
    "  5  refused: a newer version of the bot is available\n"
    "  7  the start sequence failed (see the log)\n";

QTextStream& Out() {
    static QTextStream stream(stdout);
    return stream;
}
QTextStream& Err() {
    static QTextStream stream(stderr);
    return stream;
}

// SIGTERM and SIGINT reach the event loop through a socket pair, the only
// async-signal-safe way in; the notifier fires inside any nested wait too, so
// the process ends at once also in the middle of a request or a pause.
int g_signalFds[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalFds[0], &byte, 1);
}

std::unique_ptr<QSocketNotifier> InstallSignalBridge() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0) {
        return nullptr;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    auto notifier = std::make_unique<QSocketNotifier>(g_signalFds[1], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalFds[1], &byte, 1);
        Shutdown::Instance().Request();
        QCoreApplication::exit(kExitOk);
        // Inside a nested wait the flag ends the process right away; from the
        // main loop, exit() above returns from exec().
        Shutdown::ExitIfRequested();
    });
    return notifier;
}

int ExitCodeForMessage(const QString& message) {
    if (message.startsWith(QStringLiteral("Уважаемые пользователи"))) {
        return kExitVersionRefused;
    }
    if (message.startsWith(QStringLiteral("Не найден")) ||
        message == QStringLiteral("Нет доступа к интернету!")) {
        return kExitLaunchParams;
    }
    return kExitNoCredentials;
}

std::unique_ptr<Clock> MakeClock(const QString& timeScale) {
    bool ok = false;
    const double factor = timeScale.toDouble(&ok);
    if (ok && factor > 0 && factor != 1.0) {
        return std::make_unique<ScaledClock>(factor);
    }
    return std::make_unique<SystemClock>();
}

}  // namespace
}  // namespace kamora

int RunHeadless(int argc, char** argv) {
    using namespace kamora;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kamora-bot"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "Kamora auto-player without a window. Signs in with the login and password saved in\n"
            "options.ini (section \"user\") in the current directory, then plays as the window\n"
            "would, with the action choices of options.ini. Activity goes to standard output\n"
            "and to log/logYYYY-MM-DD.txt.\n"
            "The password may also come from the environment variable KAMORA_PASSWORD;\n"
            "it is never taken from the command line.\n\n") +
        QString::fromLatin1(kHelpExitCodes));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run without a window.")});
    parser.addOption({QStringLiteral("config"),
                      QStringLiteral("Service configuration file (default ./kamora.ini)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("portal"),
                      QStringLiteral("Social network: 0 VKontakte, 1 Moi Mir."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("login"), QStringLiteral("Login to sign in with."),
                      QStringLiteral("LOGIN")});
    parser.addOption({QStringLiteral("time-scale"),
                      QStringLiteral("Run time N times faster (tests)."), QStringLiteral("N")});
    if (!parser.parse(QCoreApplication::arguments())) {
        Err() << parser.errorText() << Qt::endl;
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        Out() << parser.helpText() << Qt::endl;
        return kExitOk;
    }

    ServiceConfig config;
    try {
        config = ServiceConfig::FromArguments(QCoreApplication::arguments());
    } catch (const ConfigError& error) {
        Err() << QString::fromUtf8(error.what()) << Qt::endl;
        return kExitConfig;
    }

    auto signalBridge = InstallSignalBridge();
    auto clock = MakeClock(parser.value(QStringLiteral("time-scale")));
    PasswordVault vault;
    Bot bot(config, *clock, vault);
    HeadlessFrontEnd ui(bot);
    bot.AttachFrontEnd(&ui);
    QObject::connect(&bot.Log(), &ActivityLog::LineAdded,
                     [](const QString& line) { Out() << line << Qt::endl; });

    int portal = bot.SavedPortal();
    if (parser.isSet(QStringLiteral("portal"))) {
        bool ok = false;
        portal = parser.value(QStringLiteral("portal")).toInt(&ok);
        if (!ok || (portal != 0 && portal != 1)) {
            Err() << "--portal takes 0 (VKontakte) or 1 (Moi Mir)." << Qt::endl;
            return kExitUsage;
        }
    }
    const QString login = parser.isSet(QStringLiteral("login"))
                              ? parser.value(QStringLiteral("login"))
                              : bot.SavedLogin();
    const QString envPassword = qEnvironmentVariable("KAMORA_PASSWORD");
    const QString password = envPassword.isEmpty() ? bot.SavedPassword() : envPassword;
    const bool save =
        bot.TheSettings().ReadBool(QStringLiteral("Options"), QStringLiteral("sCheckBox28"), false);
    ui.SetSignInForm(login, password, save);

    try {
        bot.sPageControl4Change(portal);
    } catch (const SettingsWriteError& error) {
        Err() << QString::fromUtf8(error.what()) << Qt::endl;
        return kExitConfig;
    }

    bool started = false;
    QObject::connect(&bot, &Bot::Started, [&started] { started = true; });
    QTimer::singleShot(0, &app, [&] {
        try {
            bot.sButton20Click();
        } catch (const std::exception& error) {
            Err() << QString::fromUtf8(error.what()) << Qt::endl;
            QCoreApplication::exit(kExitStartFailed);
            return;
        }
        if (ui.CloseRequested()) {
            QCoreApplication::exit(kExitStartFailed);
        } else if (!started) {
            QCoreApplication::exit(ExitCodeForMessage(ui.LastMessage()));
        }
    });
    return app.exec();
}
