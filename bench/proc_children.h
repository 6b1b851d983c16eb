#pragma once
// The bots a window started, found in /proc (Linux): for the benchmarks
// that watch kamora-accounts from outside.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <vector>

namespace kamora::bench {

// The parent's pid from /proc/<pid>/stat; the command name in parentheses may
// hold spaces, so the fields are counted after its closing one.
inline qint64 ParentOf(const QString& pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : -1;
}

// Still the bot it was: a pid that has been taken again is left alone.
inline bool StillBot(qint64 pid, const QString& botProgram) {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == botProgram;
}

// The kamora-bot-nox processes whose parent is `parent`.
inline std::vector<qint64> BotChildren(qint64 parent, const QString& botProgram) {
    std::vector<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && ParentOf(entry) == parent && StillBot(pid, botProgram)) {
            pids.push_back(pid);
        }
    }
    return pids;
}

}  // namespace kamora::bench
