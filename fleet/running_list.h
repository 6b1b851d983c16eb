#pragma once
// Which accounts the player left running, so that the next start of the
// supervisor (at log-in) starts them again: one folder name per line in a
// file of the accounts root, replaced whole at each change.

#include <QSet>
#include <QString>

namespace kamora {

QString RunningListPath(const QString& root);
QSet<QString> ReadRunningList(const QString& root);
// False when the file cannot be written; the old one then stays whole.
bool WriteRunningList(const QString& root, const QSet<QString>& names);

}  // namespace kamora
