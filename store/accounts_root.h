#pragma once
// Where a player's accounts live: one ordinary bot folder per account under
// one root, shared by the template unit, "--status" and the supervisor. On
// Linux ~/.local/share/kamora-bot/accounts (the unit's working folders), on
// Windows "Kamora Bot\accounts" in the user's documents
// (accounts_root_unix.cpp, accounts_root_windows.cpp).

#include <QString>
#include <QStringList>

namespace kamora {

QString AccountsRoot();

// The account folders under `root`, by name (full paths).
QStringList AccountFolders(const QString& root);

}  // namespace kamora
