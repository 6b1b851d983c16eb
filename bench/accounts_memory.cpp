// What the accounts window costs beside its bots: the real kamora-accounts,
// offscreen, over a throwaway accounts root of N accounts (20 unless given),
// each signing in at kamora-sim (in this process) with an account of its own,
// on both networks. The window starts them all, one sign-in after the other
// (its clock and the bots' run faster, so the gaps are short), and once every
// bot has played its first cycle (its folder holds a fresh kamora-bot.state)
// the memory is read from /proc: the window's own resident set, and over all
// its kamora-bot-nox children the summed proportional set (Pss, shared pages
// split among their users: what the machine really spends on them) and the
// private pages per bot (what each further account costs).
//
//   build/bench/bench_accounts_memory [N] [path/to/kamora-accounts]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <vector>

#include "bench/proc_children.h"
#include "bench/proc_memory.h"
#include "bench/sim_accounts_root.h"
#include "sim/sim_server.h"
#include "store/bot_state.h"
#include "support/loopback_only.h"
#include "support/whole_file.h"

namespace {

using kamora::bench::AccountName;
using kamora::bench::AfterAccountsWindow;
using kamora::bench::BotChildren;
using kamora::bench::EndAccountsWindow;
using kamora::bench::Mb;
using kamora::bench::MemoryOf;
using kamora::bench::ProcessMemory;
using kamora::bench::SummedMemoryOf;
using kamora::bench::WriteAccounts;

constexpr int kReadyTimeoutMs = 300000;
constexpr int kEndTimeoutMs = 60000;
constexpr double kTimeScale = 20;

int PlayedFirstCycle(const QString& root, int count) {
    int played = 0;
    for (int i = 0; i < count; ++i) {
        if (QFile::exists(kamora::BotStatePath(QDir(root).filePath(AccountName(i))))) {
            ++played;
        }
    }
    return played;
}

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    const QString program = QFileInfo(argc > 2 ? QString::fromLocal8Bit(argv[2])
                                               : QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/../app/kamora-accounts"))
                                .absoluteFilePath();
    // The window starts the bot beside itself.
    const QString botProgram =
        QFileInfo(QFileInfo(program).dir().filePath(QStringLiteral("kamora-bot-nox")))
            .canonicalFilePath();
    if (!QFile::exists(program) || botProgram.isEmpty() || count < 1) {
        std::fprintf(stderr, "usage: %s [N] [path/to/kamora-accounts]\n", argv[0]);
        return 2;
    }

    kamora::sim::SimServer sim(kamora::bench::SimWithAccounts(count));
    sim.Start();
    const QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("accounts"));
    const QString ini = dir.filePath(QStringLiteral("kamora.ini"));
    if (!dir.isValid() ||
        !kamora::test::WriteWholeFile(ini, QByteArray::fromStdString(sim.KamoraIni())) ||
        !WriteAccounts(root, sim, count)) {
        std::fprintf(stderr, "cannot write the accounts in %s\n", qPrintable(dir.path()));
        return 2;
    }

    QProcess window;
    if (!kamora::bench::StartAccountsWindow(window, dir, program, root, ini, kTimeScale)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    bool ready = false;
    while (window.state() == QProcess::Running && timer.elapsed() < kReadyTimeoutMs) {
        if (PlayedFirstCycle(root, count) == count) {
            ready = true;
            break;
        }
        QThread::msleep(200);
        QCoreApplication::processEvents();  // QProcess learns of an exit here
    }
    int status = 0;
    if (ready) {
        std::printf("%d bots played their first cycle after %.1f s\n", count,
                    static_cast<double>(timer.elapsed()) / 1000.0);
        // The cycles' last answers are being freed; let the processes settle.
        QThread::msleep(2000);
        const ProcessMemory own = MemoryOf(window.processId());
        const std::vector<qint64> bots = BotChildren(window.processId(), botProgram);
        const ProcessMemory sum = SummedMemoryOf(bots);
        const int n = static_cast<int>(bots.size());
        std::printf("accounts window: VmRSS %.1f MB, VmHWM %.1f MB, Pss %.1f MB, private %.1f MB\n",
                    Mb(own.rssKb), Mb(own.hwmKb), Mb(own.pssKb), Mb(own.privateKb));
        if (n > 0) {
            std::printf(
                "%d bots: summed Pss %.1f MB (%.1f MB a bot), summed VmRSS %.1f MB, "
                "private %.2f MB a bot\n",
                n, Mb(sum.pssKb), Mb(sum.pssKb) / n, Mb(sum.rssKb), Mb(sum.privateKb) / n);
        }
        if (n != count) {
            std::fprintf(stderr, "the window runs %d bots, not %d\n", n, count);
            status = 1;
        }
    } else {
        std::fprintf(stderr, "only %d of %d bots played their first cycle\n",
                     PlayedFirstCycle(root, count), count);
        status = 1;
    }

    // The window stops its bots politely when asked to end (SIGTERM), as at
    // a log-out; a bot it left behind is ended here, by its pid.
    const std::vector<qint64> bots = BotChildren(window.processId(), botProgram);
    if (!EndAccountsWindow(window, kEndTimeoutMs)) {
        status = 1;
    }
    status = AfterAccountsWindow(dir, bots, botProgram, status);
    sim.Stop();
    return status;
}
