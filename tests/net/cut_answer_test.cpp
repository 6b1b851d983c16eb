// An answer whose head promises a body that never comes in full: the server
// closes the connection early. Every such attempt on the game client must be
// a failure, however the closing and the head meet the client's reads; one
// taken for an answer would let the bot count an action as done that the
// server never did. Each shape is served thousands of times because the
// timing of the close differs from one connection to the next.

#include <gtest/gtest.h>

#include <QPointer>
#include <functional>

#include "local_http_server.h"
#include "net_fixture.h"

namespace kamora::test {
namespace {

using CutAnswerTest = NetworkTest;

constexpr int kAttempts = 3000;

struct Tally {
    int ok = 0;
    int failed = 0;
    QString firstOk;  // what the first wrongly accepted attempt held
};

Tally PostRepeatedly(HttpClient& client, const QUrl& url, int attempts) {
    Tally tally;
    for (int i = 0; i < attempts; ++i) {
        const HttpResult result = client.Post(url, "method=voteForFriend&friend=1");
        if (!result.ok) {
            ++tally.failed;
            continue;
        }
        if (tally.ok++ == 0) {
            tally.firstOk = QStringLiteral("status %1, %2 body bytes")
                                .arg(result.status)
                                .arg(result.body.size());
        }
    }
    return tally;
}

// The sim's own dropped connection: a 200 that promises 1024 bytes, then the
// connection closes with none of them sent.
TEST_F(CutAnswerTest, TheSimsDroppedAnswerNeverCountsAsAnAnswer) {
    Fault(sim::Service::Game0, sim::FaultKind::Drop, kAttempts);
    const Tally tally = PostRepeatedly(
        network_->IdHTTP1(), Url(sim::Service::Game0, "/kamora/universal.php"), kAttempts);
    EXPECT_EQ(tally.ok, 0) << tally.firstOk.toStdString();
    // One attempt, one request: the client did not ask again by itself.
    EXPECT_EQ(Requests(sim::Service::Game0).size(), static_cast<std::size_t>(kAttempts));
}

TEST_F(CutAnswerTest, AHeadPromisingMoreThanTheServerSendsNeverCountsAsAnAnswer) {
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1024\r\n"
        "Connection: close\r\n\r\n";
    const struct {
        const char* what;
        std::function<void(QTcpSocket&)> answer;
    } cases[] = {
        {"head, then closed",
         [&](QTcpSocket& s) {
             s.write(head);
             s.disconnectFromHost();
         }},
        {"head and part of the body, then closed",
         [&](QTcpSocket& s) {
             s.write(head + QByteArray(100, 'x'));
             s.disconnectFromHost();
         }},
        {"head, then reset",
         [&](QTcpSocket& s) {
             s.write(head);
             s.flush();
             s.abort();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHttpServer server([&](QTcpSocket& socket, const QByteArray&) { c.answer(socket); });
        ASSERT_TRUE(server.Listen());
        const Tally tally = PostRepeatedly(
            network_->IdHTTP1(), QUrl(server.BaseUrl() + "/kamora/universal.php"), kAttempts);
        EXPECT_EQ(tally.ok, 0) << tally.firstOk.toStdString();
        EXPECT_EQ(tally.failed, kAttempts);
    }
}

}  // namespace
}  // namespace kamora::test
