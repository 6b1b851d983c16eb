#pragma once
// Where a player's accounts live: one ordinary bot folder per account under
// one root, shared by the template unit, "--status" and the supervisor. On
// Linux ~/.local/share/kamora-bot/accounts (the unit's working folders), on
// Windows "Kamora Bot\accounts" in the user's documents
// (accounts_root_unix.cpp, accounts_root_windows.cpp).

#include <QString>
#include <QStringList>

#include "store/password_vault.h"

namespace kamora {

QString AccountsRoot();

// The account folders under `root`, by name (full paths).
QStringList AccountFolders(const QString& root);

// Whether `folder` is one of the accounts of `root`: a folder right under it
// (links followed on both sides).
bool IsAccountFolder(const QString& root, const QString& folder);

// The key store of the saved password for a bot run in `folder`. An account
// folder of AccountsRoot() is also run by the accounts window's bots and by
// the template unit, neither of which can open the desktop's keyring: there
// every program keeps the password in the key file's form.
PasswordVault::KeyStore KeyStoreForFolder(const QString& folder);

}  // namespace kamora
