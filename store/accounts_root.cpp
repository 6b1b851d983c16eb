/*
 * Lists the folders directly under a root and tests whether a given folder is one of them, a test
 * that also picks the password's key store.
 */
#include "store/accounts_root.h"

#include <QDir>
#include <QFileInfo>

namespace kamora {

QStringList AccountFolders(const QString& root) {
    const QDir dir(root);
    QStringList folders;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        folders << dir.filePath(name);
    }
    return folders;
}

bool IsAccountFolder(const QString& root, const QString& folder) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QFileInfo canonicalFolder(QFileInfo(folder).canonicalFilePath());
    // A missing path has an empty canonical form, so a missing root is refused first; the parent
    // comparison excludes the root itself and deeper folders.
    return !canonicalRoot.isEmpty() && canonicalFolder.isDir() &&
           canonicalFolder.absolutePath() == canonicalRoot;
}

PasswordVault::KeyStore KeyStoreForFolder(const QString& folder) {
    return IsAccountFolder(AccountsRoot(), folder) ? PasswordVault::KeyStore::File
                                                   : PasswordVault::KeyStore::Automatic;
}

}  // namespace kamora
