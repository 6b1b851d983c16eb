// Answers no real server should send, on the real clients over loopback:
// bodies without end, bombs, trickles and stalls, a game answer that names
// a charset.

#include <gtest/gtest.h>

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "common/cp1251.h"
#include "gzip_zeros.h"
#include "local_http_server.h"
#include "net/retries_cancelled.h"
#include "net_fixture.h"
#include "streaming_server.h"
#include "support/under_wine.h"

namespace kamora::test {
namespace {

using HostileAnswerTest = NetworkTest;

// Writes `chunk` again each time the socket has sent the last one, until the
// client hangs up: a body without end that never sits whole in our memory.
void StreamForever(QTcpSocket& socket, const QByteArray& chunk) {
    QPointer<QTcpSocket> guarded(&socket);
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, [guarded, chunk] {
        if (guarded && guarded->bytesToWrite() == 0) {
            guarded->write(chunk);
        }
    });
    socket.write(chunk);
}

// The head, then each piece `gapMs` after the one before; after the last
// piece nothing more (a stall when the pieces fall short of Content-Length).
void Trickle(QTcpSocket& socket, const QByteArray& head, QList<QByteArray> pieces, int gapMs) {
    socket.write(head);
    auto* timer = new QTimer(&socket);
    QObject::connect(timer, &QTimer::timeout, &socket, [&socket, timer, pieces]() mutable {
        if (pieces.isEmpty()) {
            timer->stop();
            return;
        }
        socket.write(pieces.takeFirst());
    });
    timer->start(gapMs);
}

TEST_F(HostileAnswerTest, GameAnswerNamingUtf8StillGivesTheCityNamesBytes) {
    const QByteArray cities =
        QStringLiteral("<cities><city><name>Иркутск</name><id>7</id></city></cities>").toUtf8();
    LocalHttpServer server([&](QTcpSocket& socket, const QByteArray&) {
        socket.write(LocalHttpServer::Ok(cities, "Content-Type: text/html; charset=utf-8\r\n"));
    });
    ASSERT_TRUE(server.Listen());
    const QUrl url(server.BaseUrl() + "/kamora/universal.php?getCities");

    const HttpResult game = network_->IdHTTP1().Post(url, "method=getCities");
    ASSERT_TRUE(game.ok) << game.error.toStdString();
    EXPECT_EQ(game.text.size(), cities.size());
    // What the bot does with a city answer: back to the bytes, read as UTF-8.
    const QString reread = QString::fromUtf8(ToCp1251(game.text));
    const qsizetype start = reread.indexOf(u"<name>") + 6;
    EXPECT_EQ(reread.mid(start, reread.indexOf(u"</name>") - start), QStringLiteral("Иркутск"));

    // The social client still reads by the charset named.
    const HttpResult social = network_->IdHTTP2().Get(url);
    ASSERT_TRUE(social.ok);
    EXPECT_EQ(social.text, QString::fromUtf8(cities));
}

TEST_F(HostileAnswerTest, AnswersPastTheSizeLimitFailWithoutBeingReadWhole) {
    const QByteArray nineMiB(9 * 1024 * 1024, 'x');
    const QByteArray bomb = GzipOfZeros(1024);  // about 1 MiB that inflates to 1 GiB
    const struct {
        const char* what;
        std::function<void(QTcpSocket&)> answer;
    } cases[] = {
        {"a gzip body that inflates to a gigabyte",
         [&](QTcpSocket& s) {
             s.write(LocalHttpServer::Ok(bomb,
                                         "Content-Type: text/html\r\n"
                                         "Content-Encoding: gzip\r\n"));
         }},
        {"a plain body of 9 MiB", [&](QTcpSocket& s) { s.write(LocalHttpServer::Ok(nineMiB)); }},
        {"a body without length that never ends",
         [&](QTcpSocket& s) {
             s.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
             StreamForever(s, QByteArray(1024 * 1024, 'y'));
         }},
        {"a gigabyte announced, a little sent",
         [&](QTcpSocket& s) {
             s.write("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\nstart");
         }},
    };
    // Long enough that a client waiting for the rest would show in the error.
    network_->IdHTTP1().SetTransferTimeout(20000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHttpServer server([&](QTcpSocket& socket, const QByteArray&) { c.answer(socket); });
        ASSERT_TRUE(server.Listen());
        const HttpResult result =
            network_->IdHTTP1().Post(QUrl(server.BaseUrl() + "/kamora/universal.php?x"), "a=1");
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.body.isEmpty());
        EXPECT_TRUE(result.error.contains(QStringLiteral("larger than")))
            << result.error.toStdString();
    }
    // A HEAD answer names the length of a body it does not send: the probe
    // still counts it as an answer.
    LocalHttpServer probe([](QTcpSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n");
    });
    ASSERT_TRUE(probe.Listen());
    config_.ProbeUrl = probe.BaseUrl() + "/";
    EXPECT_TRUE(network_->InternetAvailable());

    LocalHttpServer sane("fine");
    ASSERT_TRUE(sane.Listen());
    EXPECT_TRUE(network_->IdHTTP1().Get(QUrl(sane.BaseUrl() + "/")).ok);
}

// The bound holds for every answer, not only for the first one of a GET: Qt's
// read limit once reached neither a POST nor a redirected request, and an
// endless body was read into memory as fast as it came (gigabytes, then an
// abort). The bot's thread is kept busy for a while meanwhile, as a cycle
// would: whatever the client's reading side takes in that time it holds.
TEST_F(HostileAnswerTest, EveryAnswerIsBoundedWhateverTheMethodAndTheRedirects) {
    constexpr qint64 kServedAtMost = qint64{128} * 1024 * 1024;
    // The bound, Qt's buffer of the same size and the system's socket
    // buffers on both sides: far below what an unbounded client takes.
    constexpr qint64 kTakenAtMost = 6 * kMaxBodyBytes;
    const QByteArray piece(256 * 1024, 'y');
    const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    const QByteArray endlessHead =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
    const StreamingServer::Script script = [&](const QByteArray& request) {
        if (request.contains(" /closing ")) {
            return StreamingServer::Answer{
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok", {}};
        }
        if (request.contains(" /redirect ")) {
            return StreamingServer::Answer{
                "HTTP/1.1 302 Found\r\nLocation: /endless\r\nContent-Length: 0\r\n"
                "Connection: close\r\n\r\n",
                {}};
        }
        return StreamingServer::Answer{endlessHead, chunk};
    };
    const struct {
        const char* what;
        HttpClient* client;
        bool post;
        const char* path;
        bool afterAClose;  // right after an answer that closed its connection
    } cases[] = {
        {"a GET", &network_->IdHTTP2(), false, "/endless", false},
        {"a game call", &network_->IdHTTP1(), true, "/endless", false},
        {"a social POST", &network_->IdHTTP2(), true, "/endless", false},
        {"a GET redirected", &network_->IdHTTP2(), false, "/redirect", false},
        {"a game call redirected", &network_->IdHTTP1(), true, "/redirect", false},
        {"a game call after a closed connection", &network_->IdHTTP1(), true, "/endless", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamingServer server(script, kServedAtMost);
        if (c.afterAClose) {
            ASSERT_TRUE(c.client->Post(QUrl(server.BaseUrl() + "/closing"), "a=1").ok);
        }
        QTimer::singleShot(50, [] { QThread::msleep(1500); });
        const QUrl url(server.BaseUrl() + QLatin1String(c.path));
        const HttpResult result = c.post ? c.client->Post(url, "a=1") : c.client->Get(url);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QStringLiteral("larger than")))
            << result.error.toStdString();
        EXPECT_LT(server.BodyBytesSent(), kTakenAtMost);
    }
}

// Heads past 64 KiB that Qt reads whole fail at once; those past Qt's own
// limits (a line of 100 KiB, a hundred lines) it stops reading, and the
// silence ends them. Neither is ever an answer.
TEST_F(HostileAnswerTest, AHeadPastItsBoundFails) {
    QByteArray manyLines;
    for (int i = 0; i < 60; ++i) {
        manyLines += "X-Line-" + QByteArray::number(i) + ": " + QByteArray(1240, 'b') + "\r\n";
    }
    const struct {
        const char* what;
        QByteArray headerLines;
        bool ok;
    } cases[] = {
        {"one line of 80 KiB", "X-Long: " + QByteArray(80 * 1024, 'a') + "\r\n", false},
        {"60 lines of 1250 bytes", manyLines, false},
        {"one line of 10 MB", "X-Long: " + QByteArray(10000000, 'a') + "\r\n", false},
        {"a cookie of 16 KiB", "Set-Cookie: a=" + QByteArray(16 * 1024, 'c') + "\r\n", true},
    };
    network_->IdHTTP1().SetTransferTimeout(2000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Under Wine Qt's Windows side stops reading a head line of 16 KiB
        // already (seen, not explained): only the refusals are checked there.
        if (c.ok && RunsUnderWine()) {
            continue;
        }
        LocalHttpServer server([&](QTcpSocket& socket, const QByteArray&) {
            socket.write(LocalHttpServer::Ok("fine", c.headerLines));
        });
        ASSERT_TRUE(server.Listen());
        const HttpResult result =
            network_->IdHTTP1().Post(QUrl(server.BaseUrl() + "/kamora/universal.php?x"), "a=1");
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(result.body.isEmpty());
            // Qt reads a head this long whole, and the bound is what cuts it.
            // Under Wine Qt's Windows side stops reading it by itself and the
            // attempt fails on its silence instead: failed all the same.
            if (c.headerLines.size() < 100 * 1024 && !RunsUnderWine()) {
                EXPECT_TRUE(result.error.contains(QStringLiteral("head is larger than")))
                    << result.error.toStdString();
            }
        }
    }
}

// The time-out counts silence, not the length of the whole exchange.
TEST_F(HostileAnswerTest, ASlowAnswerThatKeepsComingIsReadAndASilentOneFails) {
    constexpr int kTimeoutMs = 1000;
    constexpr int kGapMs = 150;
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\n";
    const QList<QByteArray> twelve = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    const struct {
        const char* what;
        QList<QByteArray> pieces;
        bool ok;
    } cases[] = {
        // Twelve gaps: about 1.8 s in all, well past the time-out.
        {"trickling", twelve, true},
        {"stalled after three bytes", twelve.mid(0, 3), false},
        {"silent after the head", {}, false},
    };
    network_->IdHTTP2().SetTransferTimeout(kTimeoutMs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHttpServer server([&](QTcpSocket& socket, const QByteArray&) {
            Trickle(socket, head, c.pieces, kGapMs);
        });
        ASSERT_TRUE(server.Listen());
        const HttpResult result = network_->IdHTTP2().Get(QUrl(server.BaseUrl() + "/slow"));
        EXPECT_EQ(result.ok, c.ok) << result.error.toStdString();
        if (c.ok) {
            EXPECT_EQ(result.text, "abcdefghijkl");
        } else {
            EXPECT_TRUE(result.error.contains(QStringLiteral("nothing arrived")))
                << result.error.toStdString();
        }
    }
}

// A byte every five seconds of the bot's clock (here virtual: each byte moves
// it on) keeps the silence from ever running out; the whole request still
// ends at its deadline, whether the head or the body crawls, and the request
// fails as any other failed attempt does, with its log line.
TEST_F(HostileAnswerTest, AnAnswerThatCrawlsFailsAtTheRequestsDeadline) {
    constexpr int kGapMs = 20;           // real time between two bytes
    constexpr int kVirtualGapMs = 5000;  // what each gap stands for
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\n";
    const struct {
        const char* what;
        QByteArray before;  // sent at once
        QByteArray crawling;
    } cases[] = {
        {"the body crawls", head, QByteArray(100, 'x')},
        {"the head crawls", {}, head + QByteArray(100, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHttpServer server([&](QTcpSocket& socket, const QByteArray&) {
            socket.write(c.before);
            auto* timer = new QTimer(&socket);
            QObject::connect(timer, &QTimer::timeout, &socket,
                             [this, &socket, timer, rest = c.crawling]() mutable {
                                 if (rest.isEmpty()) {
                                     timer->stop();
                                     return;
                                 }
                                 socket.write(rest.left(1));
                                 rest.remove(0, 1);
                                 clock_.Advance(kVirtualGapMs);
                             });
            timer->start(kGapMs);
        });
        ASSERT_TRUE(server.Listen());
        const qint64 start = clock_.ElapsedMs();
        const HttpResult result = network_->IdHTTP2().Get(QUrl(server.BaseUrl() + "/crawl"));
        const qint64 took = clock_.ElapsedMs() - start;
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QStringLiteral("no whole answer within 40000 ms")))
            << result.error.toStdString();
        EXPECT_GE(took, kRequestDeadlineMs);
        EXPECT_LT(took, kRequestDeadlineMs + kVirtualGapMs);
    }

    // Through the resilient request: one failed attempt, one log line.
    LocalHttpServer crawl([&](QTcpSocket& socket, const QByteArray&) {
        socket.write(head);
        auto* timer = new QTimer(&socket);
        QObject::connect(timer, &QTimer::timeout, &socket,
                         [this, &socket, timer, left = 99]() mutable {
                             socket.write("x");
                             clock_.Advance(kVirtualGapMs);
                             if (--left == 0) {
                                 timer->stop();  // one byte short: never a whole answer
                             }
                         });
        timer->start(kGapMs);
    });
    ASSERT_TRUE(crawl.Listen());
    network_->SetRetriesCancelled([this] { return !logged_.isEmpty(); });
    EXPECT_THROW(network_->HttpGet(crawl.BaseUrl() + "/crawl"), RetriesCancelled);
    EXPECT_EQ(LoggedTexts(), QStringList{QStringLiteral("Сервер не доступен!")});
}

// The deadline is real time, as the transfer time-out is: with a clock a
// thousand times faster than the real one (as a demo may run), an answer that
// takes a fifth of a second is not cut after the 40 ms that 40 s of that
// clock would be.
TEST_F(HostileAnswerTest, TheDeadlineIsRealTimeWhateverTheClocksPace) {
    ScaledClock fast(1000);
    HttpClient client(HttpClient::Kind::Social, config_, fast, nullptr);
    LocalHttpServer server([](QTcpSocket& socket, const QByteArray&) {
        QTimer::singleShot(200, &socket,
                           [&socket] { socket.write(LocalHttpServer::Ok("late but whole")); });
    });
    ASSERT_TRUE(server.Listen());
    const HttpResult result = client.Get(QUrl(server.BaseUrl() + "/late"));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.text, "late but whole");
}

}  // namespace
}  // namespace kamora::test
