// What answers no real server sends cost the bot, on the real clients over
// loopback and on the real clock: the peak memory of an endless chunked
// answer to a POST (a game call and a social REST call), the time until an
// answer that crawls (a byte every five seconds) fails, and the time until a
// head with a 10 MB line fails. Each is one failed attempt.
//
//   build/bench/bench_hostile_answers
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "bench/proc_memory.h"
#include "common/clock.h"
#include "common/service_config.h"
#include "net/local_http_server.h"
#include "net/network.h"
#include "net/retries_cancelled.h"
#include "net/streaming_server.h"
#include "store/activity_log.h"
#include "support/loopback_only.h"

namespace {

using namespace kamora;
using kamora::test::LocalHttpServer;
using kamora::test::StreamingServer;

qint64 PeakKb() {
    return kamora::bench::ProcFieldKb(QStringLiteral("/proc/self/status"), "VmHWM");
}

struct World {
    SystemClock clock;
    QTemporaryDir dir;
    LocalHttpServer probe{QByteArray()};
    ServiceConfig config = ServiceConfig::Defaults();
    std::unique_ptr<ActivityLog> log;
    std::unique_ptr<Network> network;

    World() {
        probe.Listen();
        config.ProbeUrl = probe.BaseUrl() + QStringLiteral("/");
        log = std::make_unique<ActivityLog>(clock, dir.filePath(QStringLiteral("log")));
        network = std::make_unique<Network>(config, clock, *log);
    }
};

void EndlessPost(World& world, HttpClient& client, const char* what) {
    const QByteArray piece(64 * 1024, 'y');
    const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    StreamingServer server(
        [&](const QByteArray&) {
            return StreamingServer::Answer{
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n",
                chunk};
        },
        qint64{1} << 40);
    QElapsedTimer timer;
    timer.start();
    const HttpResult result = client.Post(QUrl(server.BaseUrl() + "/endless"), "a=1");
    std::printf(
        "%s, endless chunked answer: failed=%s (%s) after %lld ms, %.1f MB taken, "
        "peak memory (VmHWM) now %.1f MB\n",
        what, result.ok ? "no" : "yes", qPrintable(result.error), timer.elapsed(),
        static_cast<double>(server.BodyBytesSent()) / 1048576.0,
        static_cast<double>(PeakKb()) / 1024.0);
    (void)world;
}

// The social request as the bot makes it: the attempt fails, its log line
// is written, and the retries are cancelled right after.
void TimedFailure(World& world, LocalHttpServer::Handler answer, const char* what) {
    LocalHttpServer server(std::move(answer));
    server.Listen();
    int lines = 0;
    const QMetaObject::Connection counting =
        QObject::connect(world.log.get(), &ActivityLog::LineAdded, world.log.get(),
                         [&lines](const QString&) { ++lines; });
    world.network->SetRetriesCancelled([&lines] { return lines > 0; });
    QElapsedTimer timer;
    timer.start();
    try {
        world.network->HttpGet(server.BaseUrl() + QStringLiteral("/slow"));
        std::printf("%s: answered (not expected)\n", what);
    } catch (const RetriesCancelled&) {
        std::printf("%s: failed after %.1f s, %d log line(s)\n", what,
                    static_cast<double>(timer.elapsed()) / 1000.0, lines);
    }
    world.network->SetRetriesCancelled({});
    QObject::disconnect(counting);
}

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    World world;
    std::printf("peak memory (VmHWM) at start: %.1f MB\n", static_cast<double>(PeakKb()) / 1024.0);
    EndlessPost(world, world.network->IdHTTP1(), "game call (POST)");
    EndlessPost(world, world.network->IdHTTP2(), "social REST call (POST)");

    TimedFailure(
        world,
        [](QTcpSocket& socket, const QByteArray&) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
            auto* timer = new QTimer(&socket);
            QObject::connect(timer, &QTimer::timeout, &socket, [&socket] { socket.write("x"); });
            timer->start(5000);
        },
        "a body that crawls (a byte every 5 s)");
    TimedFailure(
        world,
        [](QTcpSocket& socket, const QByteArray&) {
            socket.write(
                LocalHttpServer::Ok("fine", "X-Long: " + QByteArray(10000000, 'a') + "\r\n"));
        },
        "a head with a 10 MB line");
    return 0;
}
