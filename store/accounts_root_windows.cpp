#include <QStandardPaths>

#include "store/accounts_root.h"

namespace kamora {

// A folder the player finds and can back up: under the documents, which
// Windows keeps per user.
QString AccountsRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Kamora Bot/accounts");
}

}  // namespace kamora
