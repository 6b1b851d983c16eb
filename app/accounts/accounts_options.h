#pragma once
// kamora-accounts' command line.

#include <QString>
#include <QStringList>

namespace kamora {

struct AccountsOptions {
    bool help = false;
    bool version = false;
    bool minimized = false;  // start hidden in the tray (the autostart entry)
    QString root;            // --folder: the accounts root; empty: AccountsRoot()
    QString config;          // --config: handed to every bot
    double timeScale = 0;    // --time-scale: the window's and every bot's clock
    QString screenshotFile;  // hidden: the README's picture
    QString error;           // non-empty when the command line is unusable
};

// `arguments` includes the program name first.
AccountsOptions ParseAccountsOptions(const QStringList& arguments);
QString AccountsUsageText();

}  // namespace kamora
