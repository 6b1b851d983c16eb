// What answers no real server sends cost the bot, on the real clients over
// loopback and on the real clock: the peak memory of an endless chunked
// answer to a POST and to a GET (a game call and a social REST call, and
// each behind a redirect), the time until an answer that crawls (a byte
// every five seconds, of the body or of the head) fails and the log line it
// leaves, and the time until a head with a 10 MB line fails. Each is one
// failed attempt.
//
// The peak memory of a process only grows, so each case runs in a process
// of its own (the program starts itself once per case):
//   build/bench/bench_hostile_answers            every case, one after another
//   build/bench/bench_hostile_answers CASE       one case; --list names them
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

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

enum class Method { Get, Post };

// `path` "/redirect" answers with a 302 to "/endless" first.
void Endless(HttpClient& client, Method method, const char* path, const char* what) {
    const QByteArray piece(64 * 1024, 'y');
    const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    StreamingServer server(
        [&](const QByteArray& request) {
            if (request.contains(" /redirect ")) {
                return StreamingServer::Answer{
                    "HTTP/1.1 302 Found\r\nLocation: /endless\r\nContent-Length: 0\r\n"
                    "Connection: close\r\n\r\n",
                    {}};
            }
            return StreamingServer::Answer{
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n",
                chunk};
        },
        qint64{1} << 40);
    QElapsedTimer timer;
    timer.start();
    const QUrl url(server.BaseUrl() + QLatin1String(path));
    const HttpResult result = method == Method::Post ? client.Post(url, "a=1") : client.Get(url);
    std::printf(
        "%s, endless chunked answer: failed=%s (%s) after %lld ms, %.1f MB taken, "
        "peak memory (VmHWM) now %.1f MB\n",
        what, result.ok ? "no" : "yes", qPrintable(result.error), timer.elapsed(),
        static_cast<double>(server.BodyBytesSent()) / 1048576.0,
        static_cast<double>(PeakKb()) / 1024.0);
}

// The head, then `rest` a byte at a time every five seconds.
LocalHttpServer::Handler Crawl(QByteArray head, QByteArray rest) {
    return [head, rest](QTcpSocket& socket, const QByteArray&) {
        socket.write(head);
        auto* timer = new QTimer(&socket);
        auto left = std::make_shared<QByteArray>(rest);
        QObject::connect(timer, &QTimer::timeout, &socket, [&socket, left] {
            if (!left->isEmpty()) {
                socket.write(left->left(1));
                left->remove(0, 1);
            }
        });
        timer->start(5000);
    };
}

// The social request as the bot makes it: the attempt fails, its log line
// is written, and the retries are cancelled right after.
void TimedFailure(World& world, LocalHttpServer::Handler answer, const char* what) {
    LocalHttpServer server(std::move(answer));
    server.Listen();
    int lines = 0;
    QString firstLine;
    const QMetaObject::Connection counting =
        QObject::connect(world.log.get(), &ActivityLog::LineAdded, world.log.get(),
                         [&lines, &firstLine](const QString& line) {
                             if (++lines == 1) {
                                 firstLine = line;
                             }
                         });
    world.network->SetRetriesCancelled([&lines] { return lines > 0; });
    QElapsedTimer timer;
    timer.start();
    try {
        world.network->HttpGet(server.BaseUrl() + QStringLiteral("/slow"));
        std::printf("%s: answered (not expected)\n", what);
    } catch (const RetriesCancelled&) {
        std::printf("%s: failed after %.1f s, %d log line(s): %s\n", what,
                    static_cast<double>(timer.elapsed()) / 1000.0, lines,
                    firstLine.toUtf8().constData());
    }
    world.network->SetRetriesCancelled({});
    QObject::disconnect(counting);
}

struct Case {
    const char* name;
    std::function<void(World&)> run;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"post-game",
         [](World& w) {
             Endless(w.network->IdHTTP1(), Method::Post, "/endless", "game call (POST)");
         }},
        {"post-social",
         [](World& w) {
             Endless(w.network->IdHTTP2(), Method::Post, "/endless", "social REST call (POST)");
         }},
        {"get-game",
         [](World& w) {
             Endless(w.network->IdHTTP1(), Method::Get, "/endless", "game server (GET)");
         }},
        {"get-social",
         [](World& w) {
             Endless(w.network->IdHTTP2(), Method::Get, "/endless", "social REST call (GET)");
         }},
        {"post-game-redirected",
         [](World& w) {
             Endless(w.network->IdHTTP1(), Method::Post, "/redirect",
                     "game call (POST) behind a redirect");
         }},
        {"get-social-redirected",
         [](World& w) {
             Endless(w.network->IdHTTP2(), Method::Get, "/redirect",
                     "social GET behind a redirect");
         }},
        {"crawling-body",
         [](World& w) {
             TimedFailure(
                 w, Crawl("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", QByteArray(1000, 'x')),
                 "a body that crawls (whole head, then a byte every 5 s)");
         }},
        {"crawling-head",
         [](World& w) {
             TimedFailure(w,
                          Crawl("HTTP/1.1 200 OK\r\n", "X-Slow: " + QByteArray(1000, 'h') +
                                                           "\r\nContent-Length: 4\r\n\r\nfine"),
                          "a head that crawls (a byte every 5 s)");
         }},
        {"long-head",
         [](World& w) {
             TimedFailure(
                 w,
                 [](QTcpSocket& socket, const QByteArray&) {
                     socket.write(LocalHttpServer::Ok(
                         "fine", "X-Long: " + QByteArray(10000000, 'a') + "\r\n"));
                 },
                 "a head with a 10 MB line");
         }},
    };
    return cases;
}

// Every case in a process of its own, one after another.
int RunAll(const QString& program) {
    int failed = 0;
    for (const Case& c : Cases()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program, {QString::fromLatin1(c.name)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::printf("%s: the case's process failed\n", c.name);
            ++failed;
        }
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    kamora::test::KeepToThisMachine();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        return RunAll(QCoreApplication::applicationFilePath());
    }
    for (const Case& c : Cases()) {
        if (args[1] == QLatin1String("--list")) {
            std::printf("%s\n", c.name);
        } else if (args[1] == QLatin1String(c.name)) {
            World world;
            std::printf("%s: peak memory (VmHWM) at start: %.1f MB\n", c.name,
                        static_cast<double>(PeakKb()) / 1024.0);
            c.run(world);
            return 0;
        }
    }
    if (args[1] == QLatin1String("--list")) {
        return 0;
    }
    std::fprintf(stderr, "no such case: %s (--list names them)\n", qPrintable(args[1]));
    return 2;
}
