#pragma once
// Power cuts during writes, played by killing a writer outright (SIGKILL;
// TerminateProcess on Windows). A child process (this very program, started
// again) writes one of the program's files in a loop and says on its stdout
// which write it is about to start and which one has returned; it is killed
// at a random moment and the file on disk is checked against what those
// announcements allow. The store tests run a few kills, bench_power_cut
// hundreds.

#include <QString>
#include <QStringList>

namespace kamora::test {

enum class PowerCutFile { Settings, Log };

// How to start this program again as the writer: the writer is told what to
// write through environment variables that RunPowerCuts adds.
struct WriterCommand {
    QString program;
    QStringList arguments;
};

struct PowerCutOutcomes {
    int kills = 0;
    qint64 writesReturned = 0;  // over all kills
    int writeUs = 0;            // one write's median duration, timed beforehand
    int longestDelayUs = 0;     // kills come 200 us to this long after the first write began
    int oldValue = 0;           // a write was in flight and had not landed
    int newValue = 0;           // a write was in flight and had landed whole
    int betweenWrites = 0;      // no write was in flight
    int halfLines = 0;          // a log line cut short, to be ended by the next write
    QStringList strayFiles;     // files other than the target left in its folder
    int broken = 0;
    QStringList faults;  // what was wrong, one entry per broken outcome
};

// Kills the writer `kills` times, each time after a random few hundred
// microseconds to a few milliseconds of writing (longer when one write takes
// longer), in the empty folder `folder`. The same seed gives the same
// sequence of delays on the same machine.
PowerCutOutcomes RunPowerCuts(PowerCutFile file, const WriterCommand& writer, const QString& folder,
                              int kills, quint64 seed);

// In the child: whether this process was started as a writer.
bool IsPowerCutWriter();
// Writes until killed; returns only when the write itself fails, with the
// process's exit status.
int RunPowerCutWriter();

}  // namespace kamora::test
