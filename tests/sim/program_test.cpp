// The kamora-sim program: it writes the kamora.ini and the port list, serves
// the control endpoints to another process, and ends cleanly on SIGTERM.
#include <httplib.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <map>

#include "common/service_config.h"
#include "sim/sim_server.h"
#include "support/built_program.h"

namespace kamora::testing {
namespace {

QString SimProgram() {
    return test::BuiltProgram(QStringLiteral("sim/kamora-sim"));
}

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
    for (int i = 0; i < 500 && ReadPorts(portFile).size() < services; ++i) {
        QThread::msleep(10);
    }
    const std::map<std::string, int> ports = ReadPorts(portFile);
    ASSERT_EQ(ports.size(), services);

    const ServiceConfig config = ServiceConfig::LoadFile(ini);
    EXPECT_EQ(config.Domen0, QStringLiteral("http://127.0.0.1:%1").arg(ports.at("Game0")));
    EXPECT_EQ(config.ProbeUrl, QStringLiteral("http://127.0.0.1:%1/").arg(ports.at("Probe")));
    EXPECT_EQ(config.BotApiUrl, QStringLiteral("http://127.0.0.1:%1").arg(ports.at("BotApi")));

    httplib::Client control("127.0.0.1", ports.at("Probe"));
    ASSERT_TRUE(control.Post("/__sim/fault", "service=Publisher&kind=ErrorStatus&status=503",
                             "application/x-www-form-urlencoded"));
    httplib::Client publisher("127.0.0.1", ports.at("Publisher"));
    EXPECT_EQ(publisher.Get("/kamora/curver.php")->status, 503);
    EXPECT_EQ(publisher.Get("/kamora/curver.php")->body, "1.1.3");
    auto record = control.Get("/__sim/requests");
    ASSERT_TRUE(record);
    EXPECT_EQ(QByteArray::fromStdString(record->body).count('\n'), 2);

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_TRUE(sim.readAllStandardOutput().contains("demo@kamora.test"));
}

}  // namespace
}  // namespace kamora::testing
