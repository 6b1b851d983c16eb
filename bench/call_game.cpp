// The cost of one CallGame (signing, form encoding, the blocking request with
// its nested event loop, charset decoding) against kamora-sim on loopback,
// compared with a bare QNetworkAccessManager POST of the same body to the
// same server. The one-second pause runs on a virtual clock, so it costs
// nothing but its event processing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "common/clock.h"
#include "common/service_config.h"
#include "common/state_record.h"
#include "game/game_api.h"
#include "game/game_signature.h"
#include "net/network.h"
#include "sim/sim_server.h"
#include "store/activity_log.h"
#include "support/loopback_only.h"

namespace {

using namespace kamora;

const QString kMethodText = QStringLiteral("method=getInfo");

// The temporary file is deleted when this function returns, so the configuration has to be read
// from it before then.
ServiceConfig ConfigFor(const sim::SimServer& sim) {
    QTemporaryFile ini;
    if (!ini.open()) {
        throw std::runtime_error("cannot write the sim's kamora.ini");
    }
    ini.write(QByteArray::fromStdString(sim.KamoraIni()));
    // Closing flushes the buffered text, so that LoadFile, which opens the file by name, finds all
    // of it. The file itself stays until ini is destroyed.
    ini.close();
    return ServiceConfig::LoadFile(ini.fileName());
}

// One sim, one program side, shared by both benchmarks.
struct World {
    // The order matters: the configuration is taken from a started sim, and log, network and api
    // are each built from the ones before them.
    World() {
        sim.Start();
        config = ConfigFor(sim);
        const sim::Account& account = sim.DemoAccount(0);
        state.GameConfig = config.GameConfig();
        state.Portal = 0;
        state.ViewerId = QString::fromStdString(account.viewerId);
        state.AuthKey = QString::fromStdString(account.authKey);
        log = std::make_unique<ActivityLog>(clock, logDir.filePath(QStringLiteral("log")));
        network = std::make_unique<Network>(config, clock, *log);
        network->IdHTTP1().SetFallbackCharset(QStringLiteral("windows-1251"));
        api = std::make_unique<GameApi>(*network, config, state);
    }
    // This body runs before any member is destroyed, so the sim stops while the client side still
    // exists. The members then go in reverse order, api before the network, log, state and config
    // it was built with.
    ~World() { sim.Stop(); }

    sim::SimServer sim;
    ServiceConfig config;
    StateRecord state;
    VirtualClock clock{QDateTime::currentDateTime()};
    QTemporaryDir logDir;
    std::unique_ptr<ActivityLog> log;
    std::unique_ptr<Network> network;
    std::unique_ptr<GameApi> api;
};

// Built on the first call, so after main has made the QCoreApplication. Both benchmarks call it
// ahead of their timed loop, which keeps the setup out of the figures.
World& TheWorld() {
    static World world;
    return world;
}

void BM_CallGame(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        const QString answer = w.api->CallGame(kMethodText);
        if (answer == QLatin1String("-1")) {
            // The error mark also makes RatioReporter pass over this run. The loop has to be left
            // by hand after it.
            state.SkipWithError("CallGame failed");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    // The library may call this function several times with growing iteration counts; clearing
    // keeps one call's recorded requests from piling up into the next.
    w.sim.ClearRequests();
}
// Wall time counts the wait for the sim's answer, which this thread's CPU time would miss. It also
// adds "/real_time" to the name main looks up.
BENCHMARK(BM_CallGame)->UseRealTime();

// Signing and form encoding happen once, before the loop, so only the POST and its event loop are
// timed.
void BM_BareQnamPost(benchmark::State& state) {
    World& w = TheWorld();
    const QStringList lines = w.api->SignedLines(kMethodText);
    const QUrl url(w.api->GameUrl(lines));
    const QByteArray body = GameFormBody(lines);
    QNetworkAccessManager nam;
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    for (auto _ : state) {
        QNetworkReply* reply = nam.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray answer = reply->readAll();
        const bool ok = reply->error() == QNetworkReply::NoError;
        // The nested loop has returned, so no signal of the reply is still being delivered and it
        // can be deleted directly.
        delete reply;
        if (!ok) {
            state.SkipWithError("POST failed");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    w.sim.ClearRequests();
}
BENCHMARK(BM_BareQnamPost)->UseRealTime();

// Collects the real time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Leaves out aggregates such as mean and median. With repetitions, the last one under
            // a name stays.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                nsPerCall[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerCall;
};

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto game = reporter.nsPerCall.find("BM_CallGame/real_time");
    const auto bare = reporter.nsPerCall.find("BM_BareQnamPost/real_time");
    // A benchmark that was filtered out or failed has no entry, and then no ratio is printed. With
    // 300000 ns against 200000 ns the line shows 1.50.
    if (game != reporter.nsPerCall.end() && bare != reporter.nsPerCall.end() && bare->second > 0) {
        std::printf("CallGame / bare POST = %.2f\n", game->second / bare->second);
    }
    benchmark::Shutdown();
    return 0;
}
