#include "app/accounts/accounts_options.h"

#include <QCommandLineParser>

namespace kamora {

AccountsOptions ParseAccountsOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.addOption({{QStringLiteral("help"), QStringLiteral("h")}, QString()});
    parser.addOption({QStringLiteral("version"), QString()});
    parser.addOption({QStringLiteral("minimized"), QString()});
    parser.addOption({QStringLiteral("folder"), QString(), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("config"), QString(), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("time-scale"), QString(), QStringLiteral("N")});
    parser.addOption({QStringLiteral("screenshot"), QString(), QStringLiteral("FILE")});
    AccountsOptions options;
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.error =
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return options;
    }
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    options.minimized = parser.isSet(QStringLiteral("minimized"));
    options.root = parser.value(QStringLiteral("folder"));
    options.config = parser.value(QStringLiteral("config"));
    options.screenshotFile = parser.value(QStringLiteral("screenshot"));
    if (parser.isSet(QStringLiteral("time-scale"))) {
        bool ok = false;
        options.timeScale = parser.value(QStringLiteral("time-scale")).toDouble(&ok);
        if (!ok || options.timeScale <= 0) {
            options.error = QStringLiteral("--time-scale takes a number above 0");
        }
    }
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
