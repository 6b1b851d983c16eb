// What a bot per account costs: kamora-bot-nox processes, each in a folder of
// its own, sign in to kamora-sim (in this process) and play their first
// cycle; then their memory is read from /proc. A server has no session bus,
// so none is given. Figures: for one bot its resident set (VmRSS; goal: at
// most 20 MB), its peak (VmHWM) and its proportional set (Pss, shared pages
// split among their users); for N bots (20 unless given) the summed Pss, the
// memory the machine really spends on them.
//
// With --tls the social networks are served over https under a certificate
// authority made for the run (openssl), as a player's bot reaches them, so the
// bots load the TLS libraries too.
//
//   build/bench/bench_headless_memory [--tls] [N] [path/to/kamora-bot-nox]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/proc_memory.h"
#include "common/cp1251.h"
#include "sim/sim_server.h"
#include "sim/test_ca.h"
#include "sim/world.h"
#include "support/loopback_only.h"
#include "support/whole_file.h"

namespace {

using kamora::bench::Mb;
using kamora::bench::MemoryOf;
using kamora::bench::ProcessMemory;
using kamora::bench::SummedMemoryOf;

constexpr int kReadyTimeoutMs = 120000;

class BotProcess {
  public:
    BotProcess(const QString& program, const kamora::sim::SimServer& sim) {
        const kamora::sim::Account& account = sim.DemoAccount(0);
        // Whole and closed before the bot starts: it reads them at once, and
        // a bot with an empty kamora.ini would take the built-in addresses.
        const QString ini = dir_.filePath(QStringLiteral("kamora.ini"));
        const bool written =
            kamora::test::WriteWholeFile(ini, QByteArray::fromStdString(sim.KamoraIni())) &&
            kamora::test::WriteWholeFile(
                dir_.filePath(QStringLiteral("options.ini")),
                kamora::ToCp1251(QStringLiteral("[user]\r\nportal=0\r\nlogin=%1\r\n")
                                     .arg(QString::fromStdString(account.login))));
        if (!written) {
            std::fprintf(stderr, "cannot write the bot's files in %s\n", qPrintable(dir_.path()));
            return;
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("KAMORA_PASSWORD"), QString::fromStdString(account.password));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(dir_.path());
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("out.txt")));
        process_.setStandardErrorFile(dir_.filePath(QStringLiteral("err.txt")));
        process_.start(program, {QStringLiteral("--config"), ini});
        process_.waitForStarted();
    }
    ~BotProcess() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    BotProcess(const BotProcess&) = delete;
    BotProcess& operator=(const BotProcess&) = delete;

    bool PlayedFirstCycle() const {
        QFile out(dir_.filePath(QStringLiteral("out.txt")));
        return out.open(QIODevice::ReadOnly) &&
               out.readAll().contains(QStringLiteral("Следующий цикл: ").toUtf8());
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    qint64 Pid() const { return process_.processId(); }
    QString Errors() const {
        QFile err(dir_.filePath(QStringLiteral("err.txt")));
        return err.open(QIODevice::ReadOnly) ? QString::fromUtf8(err.readAll()) : QString();
    }

  private:
    QTemporaryDir dir_;
    QProcess process_;
};

// Starts `count` bots and waits until each has played its first cycle.
bool StartBots(int count, const QString& program, const kamora::sim::SimServer& sim,
               std::vector<std::unique_ptr<BotProcess>>& bots) {
    for (int i = 0; i < count; ++i) {
        bots.push_back(std::make_unique<BotProcess>(program, sim));
    }
    QElapsedTimer timer;
    timer.start();
    for (const auto& bot : bots) {
        while (!bot->PlayedFirstCycle()) {
            if (!bot->Running() || timer.elapsed() > kReadyTimeoutMs) {
                std::fprintf(stderr, "a bot did not play its first cycle: %s\n",
                             qPrintable(bot->Errors()));
                return false;
            }
            QThread::msleep(100);
            QCoreApplication::processEvents();  // QProcess learns of an exit here
        }
    }
    // The cycle's last answers are being freed; let the process settle.
    QThread::msleep(1000);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    const char* const name = argv[0];
    const bool tls = argc > 1 && std::strcmp(argv[1], "--tls") == 0;
    if (tls) {
        --argc;
        ++argv;
    }
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    // Absolute: each bot starts in a folder of its own.
    const QString program = QFileInfo(argc > 2 ? QString::fromLocal8Bit(argv[2])
                                               : QCoreApplication::applicationDirPath() +
                                                     QStringLiteral("/../app/kamora-bot-nox"))
                                .absoluteFilePath();
    if (!QFile::exists(program) || count < 1) {
        std::fprintf(stderr, "usage: %s [--tls] [N] [path/to/kamora-bot-nox]\n", name);
        return 2;
    }
    kamora::sim::SimOptions options;
    const QTemporaryDir authority;
    if (tls) {
        std::string error;
        options.tls = kamora::sim::MakeTestAuthority(authority.path().toStdString(), error);
        if (!options.tls) {
            std::fprintf(stderr, "no test authority: %s\n", error.c_str());
            return 2;
        }
    }
    kamora::sim::SimServer sim(options);
    sim.Start();
    std::printf("social networks over %s\n", tls ? "https" : "http");

    std::vector<std::unique_ptr<BotProcess>> one;
    if (!StartBots(1, program, sim, one)) {
        return 1;
    }
    const ProcessMemory single = MemoryOf(one.front()->Pid());
    one.clear();
    std::printf(
        "one bot after its first cycle: VmRSS %.1f MB (goal <= 20 MB: %s), VmHWM %.1f MB, "
        "Pss %.1f MB\n",
        Mb(single.rssKb), single.rssKb <= 20 * 1024 ? "met" : "NOT MET", Mb(single.hwmKb),
        Mb(single.pssKb));

    std::vector<std::unique_ptr<BotProcess>> many;
    if (!StartBots(count, program, sim, many)) {
        return 1;
    }
    std::vector<qint64> pids;
    for (const auto& bot : many) {
        pids.push_back(bot->Pid());
    }
    const ProcessMemory sum = SummedMemoryOf(pids);
    std::printf(
        "%d bots after their first cycle: summed Pss %.1f MB (%.1f MB a bot), "
        "summed VmRSS %.1f MB, private %.2f MB a bot\n",
        count, Mb(sum.pssKb), Mb(sum.pssKb) / count, Mb(sum.rssKb), Mb(sum.privateKb) / count);
    many.clear();
    sim.Stop();
    return single.rssKb <= 20 * 1024 ? 0 : 1;
}
