/*
 * Turns the command line into a plain AccountsOptions and holds the help text. Parsing neither
 * prints nor exits: a problem is left in `error` for the caller to act on. It works on the list it
 * is given, so main can call it before the QApplication exists and again afterwards.
 */
#include "app/accounts/accounts_options.h"

#include <QCommandLineParser>

#include "app/command_line.h"

namespace kamora {

AccountsOptions ParseAccountsOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    AddSharedOptions(parser);
    // The descriptions are empty because the help is written by hand in AccountsUsageText; a new
    // option has to be added in both places.
    parser.addOption({QStringLiteral("minimized"), QString()});
    parser.addOption({QStringLiteral("folder"), QString(), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("screenshot"), QString(), QStringLiteral("FILE")});
    AccountsOptions options;
    // An unusable line returns at once, with the other fields still at their defaults.
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.error =
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return options;
    }
    const SharedOptions shared = ReadSharedOptions(parser);
    options.help = shared.help;
    options.version = shared.version;
    options.config = shared.config;
    // 0 stands for "no scaling", so a scale that was not given leaves the bots and the window on
    // the system clock.
    options.timeScale = shared.timeScale.value_or(0);
    // Tells a bad value from a missing option: both leave the number empty, but only the bad one
    // was given.
    if (shared.timeScaleGiven && !shared.timeScale) {
        options.error = QStringLiteral("--time-scale takes a number above 0");
    }
    options.minimized = parser.isSet(QStringLiteral("minimized"));
    options.root = parser.value(QStringLiteral("folder"));
    options.screenshotFile = parser.value(QStringLiteral("screenshot"));
    return options;
}

QString AccountsUsageText() {
    return QStringLiteral(
        "Usage: kamora-accounts [--folder DIR] [--minimized] [--config FILE]\n"
        "\n"
        "The accounts window: one table of all accounts, each a bot folder under the\n"
        "accounts folder (~/.local/share/kamora-bot/accounts on Linux,\n"
        "Documents\\Kamora Bot\\accounts on Windows), each run as its own kamora-bot-nox.\n"
        "\n"
        "Options:\n"
        "  --folder DIR     the accounts folder instead\n"
        "  --minimized      start hidden in the tray (the autostart entry)\n"
        "  --config FILE    service addresses and signing secrets, for every bot\n"
        "  --time-scale N   run the clocks N times faster (for the demo and tests)\n"
        "  --version        print the version\n"
        "  --help           show this text\n");
}

}  // namespace kamora
