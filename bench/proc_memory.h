#pragma once
// A process's memory as Linux reports it in /proc, for the benchmarks that
// weigh the bots: the resident set, its peak, the proportional set (shared
// pages split among their users) and the pages of the process alone.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

namespace kamora::bench {

// The value in kB of the line "`name`:   1234 kB" of a /proc file; -1 where
// the file cannot be read or has no such line.
inline qint64 ProcFieldKb(const QString& path, const QByteArray& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':')) {
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

struct ProcessMemory {
    qint64 rssKb = 0;
    qint64 hwmKb = 0;
    qint64 pssKb = 0;
    qint64 privateKb = 0;  // pages of this process alone: what each further one costs
};

inline ProcessMemory MemoryOf(qint64 pid) {
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    return {ProcFieldKb(proc + QStringLiteral("status"), "VmRSS"),
            ProcFieldKb(proc + QStringLiteral("status"), "VmHWM"),
            ProcFieldKb(proc + QStringLiteral("smaps_rollup"), "Pss"),
            ProcFieldKb(proc + QStringLiteral("smaps_rollup"), "Private_Clean") +
                ProcFieldKb(proc + QStringLiteral("smaps_rollup"), "Private_Dirty")};
}

// The resident and proportional sets and the private pages of `pids`, summed
// (a peak does not add up, so none is given).
inline ProcessMemory SummedMemoryOf(const std::vector<qint64>& pids) {
    ProcessMemory sum;
    for (const qint64 pid : pids) {
        const ProcessMemory memory = MemoryOf(pid);
        sum.rssKb += memory.rssKb;
        sum.pssKb += memory.pssKb;
        sum.privateKb += memory.privateKb;
    }
    return sum;
}

inline double Mb(qint64 kb) {
    return static_cast<double>(kb) / 1024.0;
}

}  // namespace kamora::bench
