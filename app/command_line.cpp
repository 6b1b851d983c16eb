#include "app/command_line.h"

namespace kamora {

namespace {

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
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool WantsHeadless(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--headless"));
}

QStringList ArgumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list << QString::fromLocal8Bit(argv[i]);
    }
    return list;
}

WindowOptions ParseWindowOptions(const QStringList& arguments) {
    WindowOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--config") && hasValue) {
            ++i;  // read by ServiceConfig::FromArguments
        } else if (arg == QLatin1String("--time-scale") && hasValue) {
            bool ok = false;
            options.timeScale = arguments[++i].toDouble(&ok);
            if (!ok || options.timeScale <= 0) {
                options.error = QStringLiteral("--time-scale needs a positive number, not \"%1\"")
                                    .arg(arguments[i]);
            }
        } else if (arg == QLatin1String("--sign-in")) {
            options.signIn = true;
        } else if (arg == QLatin1String("--minimized")) {
            options.minimized = true;
        } else if (arg == QLatin1String("--screenshot") && hasValue) {
            options.screenshotFile = arguments[++i];
        } else if (arg == QLatin1String("--screenshot-when") && hasValue) {
            if (!ParseMoment(arguments[++i], options.screenshotMoment)) {
                options.error = QStringLiteral(
                    "--screenshot-when takes signed-out, running, started, signing-in or "
                    "tray-menu");
            }
        } else {
            options.error = QStringLiteral("unknown or incomplete argument \"%1\"").arg(arg);
        }
        if (!options.error.isEmpty()) {
            break;
        }
    }
    return options;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: kamora-bot [--config FILE] [--time-scale N] [--sign-in] [--minimized]\n"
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
        "  --headless       run without a window\n"
        "  --help           show this text\n"
        "\n"
        "Files, relative to the current directory: options.ini (the settings)\n"
        "and log/logYYYY-MM-DD.txt (the activity log).\n"
        "\n"
        "Exit codes: 0 closed normally; 1 the configuration or the settings file\n"
        "could not be used; 2 unusable command line.\n");
}

}  // namespace kamora
