/*
 * Reads the command lines of the bot's programs and holds the texts they print. ParseWindowOptions
 * walks the window program's arguments by hand, while AddSharedOptions and ReadSharedOptions serve
 * a QCommandLineParser, which has to parse between the two calls. Both ways check the clock factor
 * with ParseTimeScale. Nothing here prints or exits: unusable input comes back as nullopt or a
 * filled error text, and the caller decides. WantsHeadless has to be asked before
 * ParseWindowOptions, which refuses --headless as unknown.
 */
#include "app/command_line.h"

#include <QCommandLineParser>

#include "common/state_record.h"

namespace kamora {

namespace {

// Compares exact, case-sensitive words. For an unknown one it returns false and leaves moment as
// it was.
bool ParseMoment(const QString& text, ScreenshotMoment& moment) {
    if (text == QLatin1String("signed-out")) {
        moment = ScreenshotMoment::SignedOut;
    } else if (text == QLatin1String("running")) {
        moment = ScreenshotMoment::Running;
    } else if (text == QLatin1String("started")) {
        moment = ScreenshotMoment::Started;
    } else if (text == QLatin1String("signing-in")) {
        moment = ScreenshotMoment::SigningIn;
    } else if (text == QLatin1String("tray-menu")) {
        moment = ScreenshotMoment::TrayMenu;
    } else if (text == QLatin1String("sign-in-failed")) {
        moment = ScreenshotMoment::SignInFailed;
    } else if (text == QLatin1String("tray-failing")) {
        moment = ScreenshotMoment::TrayFailing;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::optional<double> ParseTimeScale(const QString& text) {
    bool ok = false;
    // Reads the C locale's form whatever the system's language: 1.5 passes, 1,5 does not.
    const double factor = text.toDouble(&ok);
    // Written as !(factor > 0), the test also turns away NaN, which factor <= 0 would let through.
    if (!ok || !(factor > 0)) {
        return std::nullopt;
    }
    return factor;
}

// The names must match those in ReadSharedOptions letter for letter. The options with a value
// name, FILE and N, take a value; the other two are plain switches. The descriptions are empty, so
// help generated by Qt would not explain them; the wording is in the usage texts below.
void AddSharedOptions(QCommandLineParser& parser) {
    parser.addOption({{QStringLiteral("help"), QStringLiteral("h")}, QString()});
    parser.addOption({QStringLiteral("version"), QString()});
    parser.addOption({QStringLiteral("config"), QString(), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("time-scale"), QString(), QStringLiteral("N")});
}

SharedOptions ReadSharedOptions(const QCommandLineParser& parser) {
    SharedOptions options;
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    options.config = parser.value(QStringLiteral("config"));
    // Kept apart from the value: "--time-scale abc" gives timeScaleGiven true and timeScale
    // nullopt, which tells a bad number from an option not given.
    options.timeScaleGiven = parser.isSet(QStringLiteral("time-scale"));
    if (options.timeScaleGiven) {
        options.timeScale = ParseTimeScale(parser.value(QStringLiteral("time-scale")));
    }
    return options;
}

QString ProgramVersion() {
    // The version is the one a freshly made StateRecord carries, so it is changed there and not
    // here.
    return StateRecord{}.Version;
}

// Matches the exact word anywhere in the list, whichever argument it follows.
bool WantsHeadless(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--headless"));
}

// Needs no QCoreApplication, only what main receives. The program name stays at index 0, where
// ParseWindowOptions skips it.
QStringList ArgumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list << QString::fromLocal8Bit(argv[i]);
    }
    return list;
}

WindowOptions ParseWindowOptions(const QStringList& arguments) {
    WindowOptions options;
    // An option with a value consumes it with ++i, so the loop's own step lands on the next
    // option.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // False for the last argument. A value option there matches no branch of its own and ends
        // in the final else: with only --folder given, i is 1, the size is 2 and the error calls
        // it unknown or incomplete.
        const bool hasValue = i + 1 < arguments.size();
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Does not end the loop: a bad argument after --help still sets error, and the caller
            // sees both.
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--config") && hasValue) {
            // Stepping over the value keeps the file name from being refused as an unknown
            // argument.
            ++i;  // read by ServiceConfig::FromArguments
        } else if (arg == QLatin1String("--time-scale") && hasValue) {
            const std::optional<double> factor = ParseTimeScale(arguments[++i]);
            // A bad factor leaves 0, which otherwise means the real clock; the error set below
            // tells the two apart.
            options.timeScale = factor.value_or(0);
            if (!factor) {
                // i already stands on the value, so the message quotes that and not the option.
                options.error = QStringLiteral("--time-scale needs a positive number, not \"%1\"")
                                    .arg(arguments[i]);
            }
        } else if (arg == QLatin1String("--sign-in")) {
            options.signIn = true;
        } else if (arg == QLatin1String("--minimized")) {
            options.minimized = true;
        } else if (arg == QLatin1String("--folder") && hasValue) {
            options.folder = arguments[++i];
        } else if (arg == QLatin1String("--screenshot") && hasValue) {
            options.screenshotFile = arguments[++i];
        } else if (arg == QLatin1String("--screenshot-when") && hasValue) {
            // A wrong word leaves screenshotMoment as it was.
            if (!ParseMoment(arguments[++i], options.screenshotMoment)) {
                options.error = QStringLiteral(
                    "--screenshot-when takes signed-out, running, started, signing-in, "
                    "tray-menu, sign-in-failed or tray-failing");
            }
        } else {
            options.error = QStringLiteral("unknown or incomplete argument \"%1\"").arg(arg);
        }
        // The first error ends the reading, so a later one cannot overwrite it; fields set before
        // it keep their values.
        if (!options.error.isEmpty()) {
            break;
        }
    }
    return options;
}

// Nothing ties this text to ParseWindowOptions: a new option has to be added in both places. The
// literals join into one string, so each line needs its own line end.
QString UsageText() {
    return QStringLiteral(
        "Usage: kamora-bot [--config FILE] [--time-scale N] [--sign-in] [--minimized]\n"
        "                  [--folder FOLDER] [--version]\n"
        "       kamora-bot --headless [--config FILE] ...   (see kamora-bot --headless --help)\n"
        "\n"
        "Plays the routine actions of the game Kamora on timers, in a small window\n"
        "with an icon in the system tray.\n"
        "\n"
        "Options:\n"
        "  --config FILE    service addresses and signing secrets (INI, UTF-8);\n"
        "                   default: ./kamora.ini when it exists, else built-in values\n"
        "  --time-scale N   run the bot's clock N times faster than real time\n"
        "                   (for the demo and tests)\n"
        "  --sign-in        sign in at once with the saved login and password\n"
        "  --minimized      start hidden in the system tray\n"
        "  --folder FOLDER  run in FOLDER as if started there (its options.ini and log)\n"
        "  --headless       run without a window (the same as kamora-bot-nox)\n"
        "  --version        print the version\n"
        "  --help           show this text\n"
        "\n"
        "Files, relative to the current directory: options.ini (the settings)\n"
        "and log/logYYYY-MM-DD.txt (the activity log).\n"
        "\n"
        "Exit codes:\n"
        "  0  the window was closed\n"
        "  1  no display, no such --folder, or the configuration (kamora.ini), the\n"
        "     settings file or the password's key store could not be used\n"
        "  2  unusable command line\n"
        "  6  a bot already runs in this folder\n");
}

// Shares the exit codes 0, 1, 2 and 6 with UsageText, with 0 and 1 worded for a run without a
// window, and adds 3, 4, 5 and 7. A changed shared code has to reach both texts.
QString HeadlessUsageText() {
    return QStringLiteral(
        "Usage: kamora-bot --headless [--config FILE] [--portal 0|1] [--login LOGIN]\n"
        "       kamora-bot-nox [--config FILE] [--portal 0|1] [--login LOGIN] [--events]\n"
        "       kamora-bot-nox --status [--json] [FOLDER...]\n"
        "       kamora-bot-nox --telegram-test | --set-telegram-token\n"
        "\n"
        "Plays the game Kamora without a window, in the current directory. The login\n"
        "and password come from options.ini (section \"user\", keys login and pass:\n"
        "sign in once with the window and \"Сохранить логин и пароль\", or write\n"
        "login= yourself); --login overrides the login, and the password may come from\n"
        "the environment variable KAMORA_PASSWORD (never from the command line). The\n"
        "action choices are those of options.ini. Log lines go to standard output and\n"
        "to log/logYYYY-MM-DD.txt, messages to standard error.\n"
        "\n"
        "Options:\n"
        "  --config FILE    service addresses and signing secrets (INI, UTF-8);\n"
        "                   default: ./kamora.ini when it exists, else built-in values\n"
        "  --portal N       social network: 0 VKontakte, 1 Moi Mir\n"
        "                   (default: \"portal\" of options.ini)\n"
        "  --login LOGIN    the login to sign in with\n"
        "  --time-scale N   run the bot's clock N times faster (for the demo and tests)\n"
        "  --status         one line per account folder instead of playing: the login,\n"
        "                   whether a bot runs there (or is stalled), its last and next\n"
        "                   cycle, today's totals and today's last failure; read from\n"
        "                   the folders' files only. Default folders: every one under\n"
        "                   the accounts folder: ~/.local/share/kamora-bot/accounts on\n"
        "                   Linux, Documents\\Kamora Bot\\accounts on Windows\n"
        "  --json           with --status: the same as a JSON array\n"
        "  --events         JSON lines on standard output instead of the readable\n"
        "                   lines, one object per event (docs/events.md); a line\n"
        "                   \"cycle\" on standard input runs a cycle now\n"
        "  --no-telegram    send nothing to Telegram and read no commands there,\n"
        "                   whatever options.ini says (the reader of --events tells)\n"
        "  --key-file       keep the saved password's key in the key file\n"
        "                   (~/.local/share/kamora-bot/options.key), never the desktop's\n"
        "                   keyring, so that a unit without a session bus reads it too\n"
        "  --telegram-test  send a test message to the Telegram chat of options.ini\n"
        "                   ([Telegram] ChatId) and say what went wrong if it failed\n"
        "  --set-telegram-token  read the Telegram bot's token from the first line of\n"
        "                   standard input and keep it, protected, in options.ini\n"
        "                   (refused while a bot runs in this folder)\n"
        "  --version        print the version\n"
        "  --help           show this text\n"
        "\n"
        "Exit codes:\n"
        "  0  stopped by SIGTERM or SIGINT (or --status, --version, --help)\n"
        "  1  the configuration (kamora.ini), options.ini or the password's key store\n"
        "     could not be used\n"
        "  2  unusable command line\n"
        "  3  no login or password, or a \"portal\" other than 0 or 1 in options.ini\n"
        "  4  launch parameters not found (wrong login or password, or no internet)\n"
        "  5  refused: a newer version of the bot is available\n"
        "  6  a bot already runs in this folder\n"
        "  7  the start sequence failed\n");
}

// Has no line end, unlike the two usage texts, so the code that prints it has to add one.
QString NoDisplayText() {
    return QStringLiteral(
        "kamora-bot: no display to open the window on; \"kamora-bot --headless\" runs the bot "
        "without a window.");
}

}  // namespace kamora
