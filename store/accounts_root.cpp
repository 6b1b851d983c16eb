#include "store/accounts_root.h"

#include <QDir>

namespace kamora {

QStringList AccountFolders(const QString& root) {
    const QDir dir(root);
    QStringList folders;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        folders << dir.filePath(name);
    }
    return folders;
}

}  // namespace kamora
