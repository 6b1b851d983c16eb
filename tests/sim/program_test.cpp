// The kamora-sim program: it writes the kamora.ini and the port list, serves
// the control endpoints to another process, and ends cleanly on SIGTERM.
#include <httplib.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <map>

#include "common/service_config.h"
#include "sim/sim_server.h"
#include "support/built_program.h"

namespace kamora::testing {
namespace {

// Runs the built kamora-sim as a child process and checks it from outside, by its files, output,
// HTTP answers and exit code. No port is known beforehand, so the tests poll the port file or
// standard output before they send a request. Both tests skip when the program is not built, and
// both end it with terminate and expect exit code 0.
QString SimProgram() {
    return test::BuiltProgram(QStringLiteral("sim/kamora-sim"));
}

// Turns lines such as "Game0=41000" into name and port. A file that is not there yet gives an
// empty map, so callers can poll; lines without a name before "=" are skipped, and a value that is
// not a number becomes 0.
std::map<std::string, int> ReadPorts(const QString& path) {
    std::map<std::string, int> ports;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return ports;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0) {
            ports[line.left(eq).toStdString()] = line.mid(eq + 1).toInt();
        }
    }
    return ports;
}

TEST(SimProgramTest, ServesWritesItsFilesAndStopsOnTerm) {
    const QString program = SimProgram();
    if (program.isEmpty() || !QFile::exists(program)) {
        GTEST_SKIP() << "kamora-sim is not built";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("kamora.ini"));
    const QString portFile = dir.filePath(QStringLiteral("ports"));
    QProcess sim;
    sim.start(program, {QStringLiteral("--write-ini"), ini, QStringLiteral("--port-file"), portFile,
                        QStringLiteral("--print-accounts")});
    ASSERT_TRUE(sim.waitForStarted());
    const std::size_t services = static_cast<std::size_t>(kamora::sim::kServiceCount);
    // Polls for about 5 seconds, 500 rounds of 10 ms. Comparing with the number of services also
    // waits out a file that is only partly written.
    for (int i = 0; i < 500 && ReadPorts(portFile).size() < services; ++i) {
        QThread::msleep(10);
    }
    const std::map<std::string, int> ports = ReadPorts(portFile);
    ASSERT_EQ(ports.size(), services);

    // There is no separate wait for the ini: it has to be complete by the time the port file lists
    // every service.
    const ServiceConfig config = ServiceConfig::LoadFile(ini);
    EXPECT_EQ(config.Domen0, QStringLiteral("http://127.0.0.1:%1").arg(ports.at("Game0")));
    EXPECT_EQ(config.ProbeUrl, QStringLiteral("http://127.0.0.1:%1/").arg(ports.at("Probe")));
    EXPECT_EQ(config.BotApiUrl, QStringLiteral("http://127.0.0.1:%1").arg(ports.at("BotApi")));

    // The control endpoints answer on the Probe service's port, and the fault set through them
    // acts on Publisher.
    httplib::Client control("127.0.0.1", ports.at("Probe"));
    ASSERT_TRUE(control.Post("/__sim/fault", "service=Publisher&kind=ErrorStatus&status=503",
                             "application/x-www-form-urlencoded"));
    httplib::Client publisher("127.0.0.1", ports.at("Publisher"));
    // No count was sent, so the fault is used once: the first request gets 503 and the second the
    // normal body. These two make up the two recorded lines below; the control requests are not
    // among them.
    EXPECT_EQ(publisher.Get("/kamora/curver.php")->status, 503);
    EXPECT_EQ(publisher.Get("/kamora/curver.php")->body, "1.1.3");
    auto record = control.Get("/__sim/requests");
    ASSERT_TRUE(record);
    EXPECT_EQ(QByteArray::fromStdString(record->body).count('\n'), 2);

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    // terminate sends SIGTERM on Unix. A process killed by the signal would report CrashExit, and
    // exitCode has a meaning only after a normal exit.
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_TRUE(sim.readAllStandardOutput().contains("demo@kamora.test"));
}

// --proxy: the recording proxies of the tests, in the program, for trying an
// account's proxy by hand; what it cannot make sense of is refused.
TEST(SimProgramTest, ServesTheProxiesItIsAskedForAndRefusesAnUnknownKind) {
    const QString program = SimProgram();
    if (program.isEmpty() || !QFile::exists(program)) {
        GTEST_SKIP() << "kamora-sim is not built";
    }
    // One bad form each: an unknown kind, a user without a password, and a password with an empty
    // user name.
    for (const char* wrong : {"ftp", "socks5:anna", "http::secret"}) {
        QProcess refused;
        refused.start(program, {QStringLiteral("--proxy"), QString::fromLatin1(wrong)});
        // A program that accepted the value would go on serving, so this wait would run out after
        // 10 seconds and fail.
        ASSERT_TRUE(refused.waitForFinished(10000)) << wrong;
        EXPECT_EQ(refused.exitCode(), 2) << wrong;
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString portFile = dir.filePath(QStringLiteral("ports"));
    QProcess sim;
    sim.start(program, {QStringLiteral("--port-file"), portFile, QStringLiteral("--proxy"),
                        QStringLiteral("http:anna:secret")});
    ASSERT_TRUE(sim.waitForStarted());
    QByteArray out;
    int proxyPort = 0;
    for (int i = 0; i < 500 && proxyPort == 0; ++i) {
        sim.waitForReadyRead(10);
        // The output is gathered over the rounds because the line may arrive in pieces; the
        // pattern is matched against all of it so far.
        out += sim.readAllStandardOutput();
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral(R"(proxy: http 127\.0\.0\.1:(\d+) \(with a user)"))
                .match(QString::fromLatin1(out));
        if (line.hasMatch()) {
            proxyPort = line.captured(1).toInt();
        }
    }
    ASSERT_GT(proxyPort, 0) << out.toStdString();
    // Read once without polling, so the port file has to be written before the proxy line is
    // printed; at throws if the entry is missing.
    const int publisherPort = ReadPorts(portFile).at("Publisher");

    httplib::Client publisher("127.0.0.1", publisherPort);
    publisher.set_proxy("127.0.0.1", proxyPort);
    // Sent without credentials first: 407 is a proxy's own status, which shows that the request
    // went through it. The user and password from "http:anna:secret" then let the same request
    // reach the publisher.
    auto refused = publisher.Get("/kamora/curver.php");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 407);
    publisher.set_proxy_basic_auth("anna", "secret");
    auto carried = publisher.Get("/kamora/curver.php");
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->body, "1.1.3");

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitCode(), 0);
}

}  // namespace
}  // namespace kamora::testing
