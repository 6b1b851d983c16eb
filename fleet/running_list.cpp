/*
 * Keeps a set of account names in a UTF-8 text file under the accounts root.
 */
#include "fleet/running_list.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>

namespace kamora {

QString RunningListPath(const QString& root) {
    return QDir(root).filePath(QStringLiteral("kamora-bot-running.txt"));
}

QSet<QString> ReadRunningList(const QString& root) {
    QFile file(RunningListPath(root));
    QSet<QString> names;
    // A file that cannot be opened, a missing one included, reads like an empty list.
    if (!file.open(QIODevice::ReadOnly)) {
        return names;
    }
    // "a\r\nb\n" splits into "a\r", "b" and an empty piece; trimming and the empty check leave "a"
    // and "b".
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString name = line.trimmed();
        if (!name.isEmpty()) {
            names.insert(name);
        }
    }
    return names;
}

bool WriteRunningList(const QString& root, const QSet<QString>& names) {
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    QSaveFile file(RunningListPath(root));
    if (!QDir().mkpath(root) || !file.open(QIODevice::WriteOnly)) {
        return false;
    }
    for (const QString& name : sorted) {
        file.write(name.toUtf8() + '\n');
    }
    // The target is replaced only here; an earlier failed write makes commit return false.
    return file.commit();
}

}  // namespace kamora
