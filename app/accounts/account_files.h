#pragma once
// The folder of one account under the accounts root, as the accounts window
// makes, changes, takes in and removes it. The folder stays an ordinary bot
// folder: options.ini in the window's own keys, the password protected by the
// vault it is given, so the window, kamora-bot-nox and the template unit all
// run it alike.

#include <QString>
#include <stdexcept>

#include "app/accounts/proxy_fields.h"
#include "store/account_choices.h"

namespace kamora {

class PasswordVault;

// A step that could not be done, said to the player in Russian.
class AccountFilesError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct AccountFacts {
    int portal = 0;  // 0 VKontakte, 1 Moi Mir
    QString login;
    QString password;               // typed; empty on an edit keeps the saved one
    bool hasSavedPassword = false;  // read back: a password is kept
    AccountChoices choices;
    ProxyFields proxy;
};

// The choices a new account starts with: the table's defaults, and the login
// and password kept ("Сохранить логин и пароль"), for the accounts window has
// no other way to hand them to the bot.
AccountChoices NewAccountChoices();

// Why `name` cannot be a new account's folder under `root`; empty when it can.
QString AccountNameProblem(const QString& root, const QString& name);

// Makes root/name with its options.ini. Throws AccountFilesError.
QString CreateAccount(const QString& root, const QString& name, const AccountFacts& facts,
                      PasswordVault& vault);

// What options.ini of `folder` holds, the passwords left out.
AccountFacts ReadAccount(const QString& folder);
// The network, the login, the choices and the proxy; the password when one
// was typed. Throws AccountFilesError.
void WriteAccount(const QString& folder, const AccountFacts& facts, PasswordVault& vault);

// Copies a bot folder's own files (options.ini, kamora.ini, log/) into a new
// account root/name; the programs beside them and the source stay as they
// are. A saved password in the clear or in the keyring's form is saved again
// in `writer`'s form, read with `reader`. Throws AccountFilesError, also when
// a bot runs in `source` now.
QString TakeInFolder(const QString& source, const QString& root, const QString& name,
                     PasswordVault& reader, PasswordVault& writer);

// Where removed accounts' folders go: beside the root, out of its list.
QString RemovedAccountsFolder(const QString& root);
// Moves the folder there (returns its new path), or with `deleteFiles`
// deletes it (returns empty). Throws AccountFilesError.
QString RemoveAccount(const QString& folder, bool deleteFiles);

}  // namespace kamora
