#include "app/headless.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/command_input.h"
#include "app/command_line.h"
#include "app/event_channel.h"
#include "app/headless_front_end.h"
#include "app/state_file_hook.h"
#include "app/status_report.h"
#include "app/stop_signals.h"
#include "app/telegram_link.h"
#include "app/telegram_test.h"
#include "bot/bot.h"
#include "common/clock.h"
#include "common/console_output.h"
#include "common/service_config.h"
#include "common/shutdown.h"
#include "store/account_choices.h"
#include "store/accounts_root.h"
#include "store/folder_lock.h"
#include "store/password_vault.h"
#include "store/settings.h"

namespace kamora {
namespace {

QTextStream& Out() {
    static QTextStream stream(&StandardDevice(StandardStream::Output));
    return stream;
}
QTextStream& Err() {
    static QTextStream stream(&StandardDevice(StandardStream::Error));
    return stream;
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

const char kCredentialsHint[] =
    "The login and password come from options.ini in the current directory (section [user], "
    "keys login and pass), --login LOGIN and the environment variable KAMORA_PASSWORD.";

// A --time-scale that is not a number above 0 runs on the real clock.
std::unique_ptr<Clock> MakeClock(std::optional<double> timeScale) {
    if (timeScale && *timeScale != 1.0) {
        return std::make_unique<ScaledClock>(*timeScale);
    }
    return std::make_unique<SystemClock>();
}

// What a server's operator follows in `journalctl -f`: the sign-in and, after
// every cycle, when the next one comes. Not for the log file, which keeps the
// window's lines only.
void ReportProgress(Bot& bot, const QString& login) {
    QObject::connect(&bot, &Bot::Started, [login] {
        Out() << QStringLiteral("Вход выполнен (%1), бот работает.").arg(login) << Qt::endl;
    });
    QObject::connect(&bot, &Bot::CycleFinished, [&bot] {
        const QDateTime next = bot.Timer1().NextTickAt();
        if (next.isValid()) {
            Out() << QStringLiteral("Следующий цикл: ") << next.toString(QStringLiteral("HH:mm:ss"))
                  << Qt::endl;
        }
    });
}

struct HeadlessOptions {
    bool status = false;
    bool json = false;
    bool events = false;   // JSON lines on stdout instead of the readable lines
    bool keyFile = false;  // the saved password's key in the key file, never the keyring
    bool telegramTest = false;
    bool setTelegramToken = false;
    bool noTelegram = false;  // the watcher of --events tells the player instead
    QStringList folders;      // of --status
    QString portal;
    QString login;
    bool loginSet = false;
    std::optional<double> timeScale;
};

// nullopt: the program ends with `exitCode`.
std::optional<HeadlessOptions> ParseOptions(int& exitCode) {
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("headless"), QString()});
    AddSharedOptions(parser);
    parser.addOption({QStringLiteral("portal"), QString(), QStringLiteral("N")});
    parser.addOption({QStringLiteral("login"), QString(), QStringLiteral("LOGIN")});
    parser.addOption({QStringLiteral("status"), QString()});
    parser.addOption({QStringLiteral("json"), QString()});
    parser.addOption({QStringLiteral("events"), QString()});
    parser.addOption({QStringLiteral("key-file"), QString()});
    parser.addOption({QStringLiteral("telegram-test"), QString()});
    parser.addOption({QStringLiteral("set-telegram-token"), QString()});
    parser.addOption({QStringLiteral("no-telegram"), QString()});
    if (!parser.parse(QCoreApplication::arguments())) {
        Err() << "kamora-bot: " << parser.errorText() << "\n\n" << HeadlessUsageText() << Qt::flush;
        exitCode = kExitUsage;
        return std::nullopt;
    }
    const SharedOptions shared = ReadSharedOptions(parser);
    if (shared.help) {
        Out() << HeadlessUsageText() << Qt::flush;
        exitCode = kExitOk;
        return std::nullopt;
    }
    if (shared.version) {
        Out() << "kamora-bot " << ProgramVersion() << Qt::endl;
        exitCode = kExitOk;
        return std::nullopt;
    }
    HeadlessOptions options;
    options.status = parser.isSet(QStringLiteral("status"));
    options.json = parser.isSet(QStringLiteral("json"));
    options.events = parser.isSet(QStringLiteral("events"));
    options.keyFile = parser.isSet(QStringLiteral("key-file"));
    options.telegramTest = parser.isSet(QStringLiteral("telegram-test"));
    options.setTelegramToken = parser.isSet(QStringLiteral("set-telegram-token"));
    options.noTelegram = parser.isSet(QStringLiteral("no-telegram"));
    options.folders = parser.positionalArguments();
    if ((options.json || !options.folders.isEmpty()) && !options.status) {
        Err() << "kamora-bot: "
              << (options.json
                      ? QStringLiteral("--json goes with --status")
                      : QStringLiteral("unexpected argument \"%1\"").arg(options.folders.first()))
              << "\n\n"
              << HeadlessUsageText() << Qt::flush;
        exitCode = kExitUsage;
        return std::nullopt;
    }
    options.portal = parser.value(QStringLiteral("portal"));
    options.loginSet = parser.isSet(QStringLiteral("login"));
    options.login = parser.value(QStringLiteral("login"));
    options.timeScale = shared.timeScale;
    return options;
}

// The network of the sign-in: --portal, else the saved "portal". Anything but
// 0 or 1 would reach the sign-in with no address to sign in at.
std::optional<int> ChoosePortal(const HeadlessOptions& options, const Bot& bot, int& exitCode) {
    if (!options.portal.isNull()) {
        bool ok = false;
        const int portal = options.portal.toInt(&ok);
        if (ok && (portal == 0 || portal == 1)) {
            return portal;
        }
        Err() << "kamora-bot: --portal takes 0 (VKontakte) or 1 (Moi Mir)." << Qt::endl;
        exitCode = kExitUsage;
        return std::nullopt;
    }
    const int saved = bot.SavedPortal();
    if (saved == 0 || saved == 1) {
        return saved;
    }
    Err() << QStringLiteral(
                 "kamora-bot: options.ini holds portal=%1 in section [user]; the network is 0 "
                 "(VKontakte) or 1 (Moi Mir): correct it or give --portal 0 or --portal 1.")
                 .arg(saved)
          << Qt::endl;
    exitCode = kExitNoCredentials;
    return std::nullopt;
}

// A folder that cannot hold the lock cannot be kept to one bot: a second
// start there would play the same account twice.
// `why` gets what was said when the folder cannot be taken.
int TakeFolder(FolderLock& lock, QString* why = nullptr) {
    QString said;
    int code = kExitUnusable;
    switch (lock.Acquire()) {
        case FolderLock::Outcome::Held:
            return kExitOk;
        case FolderLock::Outcome::HeldByOther:
            said = QStringLiteral("a bot already runs in this folder (%1, process %2).")
                       .arg(QDir::currentPath())
                       .arg(lock.OtherPid());
            code = kExitFolderTaken;
            break;
        case FolderLock::Outcome::Unavailable:
            said = lock.UnavailableText();
            break;
    }
    Err() << "kamora-bot: " << said << Qt::endl;
    if (why != nullptr) {
        *why = said;
    }
    return code;
}

// Signs in at once and keeps playing until a signal ends the process.
// `message` gets the message that ended the start, if one did.
int PlayUntilStopped(const HeadlessOptions& options, const ServiceConfig& config, Clock& clock,
                     EventChannel* events, QString& message) {
    // Each sign-in protects the saved password again; a folder that a unit
    // without a session bus runs too (--key-file, or any account folder of
    // the accounts window) needs the key file's form.
    PasswordVault vault(options.keyFile ? PasswordVault::KeyStore::File
                                        : KeyStoreForFolder(QDir::currentPath()));
    Bot bot(config, clock, vault);
    HeadlessFrontEnd ui(bot);
    bot.AttachFrontEnd(&ui);
    // With --events the reports go out as lines too, for the watcher; and
    // the watcher may ask for a cycle now.
    std::unique_ptr<ReportingFrontEnd> reported;
    std::unique_ptr<LoneBotCommands> asked;
    std::unique_ptr<CommandInput> input;
    FrontEnd* front = &ui;
    if (events != nullptr) {
        reported = std::make_unique<ReportingFrontEnd>(
            ui, [] { return AccountName{}; },
            [events](const AccountName&, const BotReport& report) { events->Report(report); });
        front = reported.get();
        bot.AttachFrontEnd(front);
        asked = std::make_unique<LoneBotCommands>(bot);
        input = std::make_unique<CommandInput>([&asked](const QString& line) {
            if (line == QStringLiteral("cycle")) {
                asked->RunCycle({});
            }
        });
    }
    // When [Telegram] is set up, the bot's reports reach the player's phone,
    // unless the program that started it tells the player itself.
    const TelegramLink telegram =
        options.noTelegram ? TelegramLink{} : LinkTelegram(bot, *front, vault, config);
    if (events == nullptr) {
        QObject::connect(&bot.Log(), &ActivityLog::LineAdded,
                         [](const QString& line) { Out() << line << Qt::endl; });
    }

    if (!bot.ProxyProblem().isEmpty()) {
        // Going direct instead would show the account's requests from this
        // machine's own address.
        Err() << bot.ProxyProblem() << Qt::endl;
        return kExitUnusable;
    }

    int exitCode = kExitOk;
    const std::optional<int> portal = ChoosePortal(options, bot, exitCode);
    if (!portal) {
        return exitCode;
    }
    const QString login = options.loginSet ? options.login : bot.SavedLogin();
    const QString envPassword = qEnvironmentVariable("KAMORA_PASSWORD");
    const QString password = envPassword.isEmpty() ? bot.SavedPassword() : envPassword;
    const bool save = ReadChoices(bot.TheSettings()).saveCredentials;
    ui.SetSignInForm(login, password, save);
    // First the file, then the line: whoever reads the line finds the file.
    KeepStateFile(bot, [login] { return login.trimmed(); });
    if (events != nullptr) {
        events->Watch(bot, [login] { return login.trimmed(); });
    } else {
        ReportProgress(bot, login.trimmed());
    }
    bot.sPageControl4Change(*portal);

    bool started = false;
    QObject::connect(&bot, &Bot::Started, [&started] { started = true; });
    QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        if (Shutdown::Instance().IsRequested()) {
            return;  // stopped before the sign-in began
        }
        try {
            bot.sButton20Click();
        } catch (const std::exception& error) {
            Err() << QString::fromUtf8(error.what()) << Qt::endl;
            QCoreApplication::exit(kExitStartFailed);
            return;
        } catch (...) {
            Err() << "kamora-bot: the start sequence ended with an unknown error." << Qt::endl;
            QCoreApplication::exit(kExitStartFailed);
            return;
        }
        if (Shutdown::Instance().IsRequested()) {
            return;  // stopping: the loop ends with 0
        }
        // The player hears why on Telegram before the program ends.
        const auto endWith = [&telegram](int code) {
            if (!telegram.notifier) {
                QCoreApplication::exit(code);
                return;
            }
            telegram.notifier->WhenDelivered(Notifier::kLastWordsMs,
                                             [code] { QCoreApplication::exit(code); });
        };
        if (ui.CloseRequested()) {
            endWith(kExitStartFailed);
        } else if (!started) {
            const int code = ExitCodeForMessage(ui.LastMessage());
            if (code == kExitNoCredentials) {
                Err() << kCredentialsHint << Qt::endl;
            }
            endWith(code);
        }
    });
    // A stop that came while a nested loop ran before this one (the key
    // store's) has already been asked for; exec() would forget it.
    if (Shutdown::Instance().IsRequested()) {
        return kExitOk;
    }
    const int code = QCoreApplication::exec();
    message = ui.LastMessage();
    return code;
}

void WriteEventLine(const QByteArray& line) {
    WriteNow(StandardStream::Output, line);
}

int RunHeadlessBot() {
    int exitCode = kExitOk;
    const std::optional<HeadlessOptions> options = ParseOptions(exitCode);
    if (!options) {
        return exitCode;
    }
    if (options->status) {
        return RunStatus(options->folders, options->json, Out());
    }
    if (options->setTelegramToken) {
        QTextStream in(stdin);
        FolderLock lock;
        if (const int refused = TakeFolder(lock); refused != kExitOk) {
            return refused;
        }
        return StoreTelegramToken(in, Out(), Err());
    }
    const auto clock = MakeClock(options->timeScale);
    std::unique_ptr<EventChannel> events;
    if (options->events) {
        events = std::make_unique<EventChannel>(*clock, WriteEventLine);
        events->Begin();
    }
    const auto end = [&events](int code, const QString& message = {}) {
        if (events) {
            events->End(code, message);
        }
        return code;
    };
    ServiceConfig config;
    try {
        config = ServiceConfig::FromArguments(QCoreApplication::arguments());
    } catch (const ConfigError& error) {
        Err() << QString::fromUtf8(error.what()) << Qt::endl;
        return end(kExitUnusable, QString::fromUtf8(error.what()));
    }
    if (options->telegramTest) {
        return RunTelegramTest(config, Out(), Err());
    }
    // The watcher of --events shows the bot's own words beside the account:
    // a refusal tells it why, not an exit code alone.
    FolderLock lock;
    QString why;
    if (const int refused = TakeFolder(lock, &why); refused != kExitOk) {
        return end(refused, why);
    }
    // A stop inside a wait ends the process there, past every destructor.
    QObject lockGuard;
    QObject::connect(&Shutdown::Instance(), &Shutdown::Requested, &lockGuard,
                     [&lock] { lock.Release(); });
    QString message;
    try {
        const int code = PlayUntilStopped(*options, config, *clock, events.get(), message);
        return end(code, message);
    } catch (const std::exception& error) {
        // An options.ini that is no settings file, a key store that cannot
        // be used: said here as RunHeadless would, and to the watcher.
        const QString text = QString::fromUtf8(error.what());
        Err() << "kamora-bot: " << text << Qt::endl;
        return end(kExitUnusable, text);
    }
}

// A bot per account on a server pays each private page once per process.
// Without a window the glib event loop buys nothing over Qt's own, and the
// regular-expression JIT turns a few small patterns, matched a few times a
// cycle, into executable pages of their own: together about 0.4 MB a bot.
// Set before the application object, which picks the event loop; a value the
// player set in the environment stands.
void ChooseLeanRuntime() {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT")) {
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    }
}

}  // namespace
}  // namespace kamora

int RunHeadless(int argc, char** argv) {
    using namespace kamora;
    CatchStopSignals();
    ChooseLeanRuntime();
    QCoreApplication app(argc, argv);
    // Stopping is a request: a wait in progress ends the process at its next
    // step (Shutdown); from the main loop, exec() returns and everything is
    // destroyed in order.
    const auto stopWatch = WatchStopSignals([] {
        Shutdown::Instance().Request();
        QCoreApplication::exit(kExitOk);
    });
    // The window's name, whichever program runs: the key file of the saved
    // password lives in the data folder named after it.
    QCoreApplication::setApplicationName(QStringLiteral("kamora-bot"));
    // Whatever escapes the start (options.ini that cannot be written, a key
    // store that cannot be opened, anything unforeseen) is told, never a
    // std::terminate.
    try {
        return RunHeadlessBot();
    } catch (const std::exception& error) {
        Err() << "kamora-bot: " << QString::fromUtf8(error.what()) << Qt::endl;
    } catch (...) {
        Err() << "kamora-bot: the start ended with an unknown error." << Qt::endl;
    }
    return kExitUnusable;
}
