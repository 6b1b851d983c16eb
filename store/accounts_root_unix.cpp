#include <QDir>

#include "store/accounts_root.h"

namespace kamora {

// The home folder, not XDG_DATA_HOME: the template unit's WorkingDirectory is
// %h/.local/share/kamora-bot/accounts/%i whatever the session's variables say.
QString AccountsRoot() {
    return QDir::homePath() + QStringLiteral("/.local/share/kamora-bot/accounts");
}

}  // namespace kamora
