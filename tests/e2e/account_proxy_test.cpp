// Two headless bots, each in a folder of its own with a proxy of its own in
// its options.ini (an HTTP one and a SOCKS5 one, both asking for a user and
// password): every request of each bot reaches kamora-sim through its own
// proxy, none directly, host names are resolved by the proxies, and the
// hand-written proxy passwords are stored protected once the bots run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <set>

#include "common/cp1251.h"
#include "sim/proxy_server.h"
#include "support/built_program.h"
#include "support/console_text.h"
#include "support/sim_fixture.h"

namespace kamora {
namespace {

using sim::ProxyKind;
using sim::Service;

// One bot's private surroundings. Members are destroyed in reverse order, so the process object
// goes before the temporary folder it works in is removed.
struct Folder {
    QTemporaryDir dir;
    QProcess bot;
    // Everything read from the bot so far. It is kept between waits, so a later wait also finds
    // text that arrived during an earlier one.
    QString output;

    QString Path(const QString& name) const { return dir.filePath(name); }
    // A file that cannot be opened reads as empty, so a check that a text is absent passes for it;
    // a check that some text is present also proves that the file was read.
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

class TwoProxiedBots : public testing::SimTest {
  protected:
    // Bots still running are killed and waited for before the base class tears down its part. A
    // folder whose bot was never started is in the NotRunning state and is skipped.
    void TearDown() override {
        for (Folder* folder : {&vk_, &moiMir_}) {
            if (folder->bot.state() != QProcess::NotRunning) {
                folder->bot.kill();
                folder->bot.waitForFinished();
            }
        }
        SimTest::TearDown();
    }

    // The sim under a name only the proxies resolve.
    void WriteKamoraIni(Folder& folder) {
        // The Bot API is none of the account's services (and is taken over
        // plain http only on loopback): it keeps its address.
        QByteArrayList lines = QByteArray::fromStdString(Sim().KamoraIni()).split('\n');
        // Only the host text changes: ports stay as the sim gave them, and splitting and joining
        // on the same '\n' keeps the line ends.
        for (QByteArray& line : lines) {
            if (!line.startsWith("BotApiUrl=")) {
                line.replace("127.0.0.1", "sim.kamora.test");
            }
        }
        const QByteArray ini = lines.join('\n');
        QFile file(folder.Path(QStringLiteral("kamora.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }

    // The proxy must be started already, because its port goes into the file. ASSERT_TRUE returns
    // from this helper alone and needs it to return void.
    void WriteOptions(Folder& folder, const sim::Account& account, const sim::ProxyServer& proxy) {
        QFile file(folder.Path(QStringLiteral("options.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const sim::ProxyOptions& o = proxy.Options();
        // Each arg() call fills the lowest-numbered places still left, so the calls must follow
        // the numbering: portal takes %1, then login, password and proxy type take %2 to %4, the
        // port %5, and the proxy's user and password %6 and %7.
        file.write(ToCp1251(
            QStringLiteral("[user]\r\nportal=%1\r\nlogin=%2\r\npass=%3\r\n"
                           "[Proxy]\r\nType=%4\r\nHost=127.0.0.1\r\nPort=%5\r\nUser=%6\r\n"
                           "Password=%7\r\n")
                .arg(account.portal)
                .arg(
                    QString::fromStdString(account.login), QString::fromStdString(account.password),
                    o.kind == ProxyKind::Socks5 ? QStringLiteral("SOCKS5") : QStringLiteral("HTTP"))
                .arg(proxy.Port())
                .arg(QString::fromStdString(o.user), QString::fromStdString(o.password))));
    }

    // Environment and working directory apply only to a process started afterwards, so they are
    // set first. The options.ini is not named on the command line: the bot meets it through its
    // working directory. A data folder for each bot keeps the two apart from each other and from
    // the user's own.
    void Start(Folder& folder) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), folder.Path(QStringLiteral("data")));
        folder.bot.setProcessEnvironment(env);
        folder.bot.setWorkingDirectory(folder.dir.path());
        folder.bot.start(test::BuiltProgram(QStringLiteral("app/kamora-bot")),
                         {QStringLiteral("--headless"), QStringLiteral("--config"),
                          folder.Path(QStringLiteral("kamora.ini")), QStringLiteral("--time-scale"),
                          QStringLiteral("20")});
        ASSERT_TRUE(folder.bot.waitForStarted());
    }

    // Waits up to 90 seconds of real time, whatever the bot's time scale. The poll also stops when
    // the bot exits, so a bot that dies early fails at once; the last contains() then tells a
    // found text from a mere exit.
    static bool WaitForOutput(Folder& folder, const QString& text) {
        return QTest::qWaitFor(
                   [&] {
                       folder.output = test::ConsoleText(
                           folder.output + QString::fromUtf8(folder.bot.readAllStandardOutput()));
                       return folder.output.contains(text) ||
                              folder.bot.state() == QProcess::NotRunning;
                   },
                   90000) &&
               folder.output.contains(text);
    }

    // The ports from which this proxy connected to the sim. The sim records the same number as
    // remotePort, which is what ties a request to its proxy: if the proxy connected from 50001, a
    // request with remotePort 50001 came through it.
    static std::set<int> UpstreamPorts(const sim::ProxyServer& proxy) {
        std::set<int> ports;
        for (const sim::ProxiedRequest& r : proxy.Requests()) {
            ports.insert(r.upstreamPort);
        }
        return ports;
    }

    Folder vk_;
    Folder moiMir_;
    int port_ = 0;
};

TEST_F(TwoProxiedBots, EachBotsRequestsAllPassItsOwnProxyAndNoneGoDirect) {
    sim::ProxyOptions httpOptions;
    httpOptions.kind = ProxyKind::Http;
    httpOptions.user = "vk-user";
    httpOptions.password = "vk-proxy-secret";
    sim::ProxyServer httpProxy(httpOptions);
    sim::ProxyOptions socksOptions;
    socksOptions.kind = ProxyKind::Socks5;
    socksOptions.user = "mm-user";
    socksOptions.password = "mm-proxy-secret";
    sim::ProxyServer socksProxy(socksOptions);
    // Both proxies start before the options are written, since WriteOptions asks them for their
    // ports.
    ASSERT_TRUE(httpProxy.Start());
    ASSERT_TRUE(socksProxy.Start());

    WriteKamoraIni(vk_);
    WriteKamoraIni(moiMir_);
    WriteOptions(vk_, VkAccount(), httpProxy);
    WriteOptions(moiMir_, MoiMirAccount(), socksProxy);
    Start(vk_);
    Start(moiMir_);
    ASSERT_TRUE(WaitForOutput(vk_, QStringLiteral("Следующий цикл: "))) << vk_.output.toStdString();
    ASSERT_TRUE(WaitForOutput(moiMir_, QStringLiteral("Следующий цикл: ")))
        << moiMir_.output.toStdString();

    // Which proxy brought each request the sim received.
    const std::set<int> viaHttp = UpstreamPorts(httpProxy);
    const std::set<int> viaSocks = UpstreamPorts(socksProxy);
    // Services that belong to one bot alone. Publisher is in neither set, so its requests may come
    // through either proxy, but not directly.
    const std::set<Service> vkOnly = {Service::Game0, Service::VkSite, Service::VkLogin,
                                      Service::VkApi};
    const std::set<Service> moiMirOnly = {Service::Game1, Service::MoiMirSite, Service::MoiMirAuth,
                                          Service::MoiMirApi};
    std::map<Service, int> seen;
    for (const sim::RecordedRequest& r : Sim().Requests()) {
        const bool http = viaHttp.count(r.remotePort) > 0;
        const bool socks = viaSocks.count(r.remotePort) > 0;
        SCOPED_TRACE(std::string(sim::ServiceName(r.service)) + " " + r.path);
        ASSERT_TRUE(http || socks) << "reached the sim directly";
        if (vkOnly.count(r.service)) {
            EXPECT_TRUE(http) << "the VKontakte bot's request came through the other proxy";
        }
        if (moiMirOnly.count(r.service)) {
            EXPECT_TRUE(socks) << "the Moi Mir bot's request came through the other proxy";
        }
        ++seen[r.service];
    }
    // The loop above says nothing about a service that was never called, so these counts keep it
    // from passing on missing traffic. A service not seen gets a zero from the map's operator[]
    // and fails here.
    for (const Service service :
         {Service::Game0, Service::Game1, Service::Publisher, Service::VkLogin, Service::MoiMirAuth,
          Service::VkApi, Service::MoiMirApi}) {
        EXPECT_GT(seen[service], 0) << sim::ServiceName(service);
    }
    // Each proxy was asked for the name, and each bot used its own credentials.
    for (const sim::ProxyServer* proxy : {&httpProxy, &socksProxy}) {
        for (const sim::ProxiedRequest& r : proxy->Requests()) {
            // Attempts the proxy turned away are passed over. An admitted one must carry the name
            // and not an address, which shows that the bot left the lookup to the proxy.
            if (r.admitted) {
                EXPECT_EQ(r.host, "sim.kamora.test");
            }
        }
    }

    // The hand-written proxy passwords are gone from the files and the logs.
    for (const auto& [folder, secret] :
         {std::pair<Folder*, QByteArray>{&vk_, "vk-proxy-secret"},
          std::pair<Folder*, QByteArray>{&moiMir_, "mm-proxy-secret"}}) {
        // Absence of the clear password alone would also hold for an empty file, so the protected
        // form must be there too.
        const QByteArray options = folder->Read(QStringLiteral("options.ini"));
        EXPECT_FALSE(options.contains(secret)) << options.toStdString();
        EXPECT_TRUE(options.contains("Password=enc1")) << options.toStdString();
        EXPECT_FALSE(folder->output.toUtf8().contains(secret));
        // entryList gives bare file names, so the folder is put back in front for Read.
        for (const QString& log :
             QDir(folder->Path(QStringLiteral("log"))).entryList(QDir::Files)) {
            EXPECT_FALSE(folder->Read(QStringLiteral("log/") + log).contains(secret));
        }
    }
}

TEST_F(TwoProxiedBots, ABotWhoseProxyIsDownSaysSoAndSendsNothing) {
    WriteKamoraIni(vk_);
    {
        QFile file(vk_.Path(QStringLiteral("options.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A port that nothing listens on.
        QTcpServer taken;
        // Port 0 lets the system pick a free port. The number has to be read before close(), after
        // which serverPort() gives 0.
        ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
        // Kept in the fixture because the expected message below needs it after this block, whose
        // end also closes the file before the bot starts.
        port_ = taken.serverPort();
        taken.close();
        file.write(
            ToCp1251(QStringLiteral("[user]\r\nportal=0\r\nlogin=%1\r\npass=%2\r\n"
                                    "[Proxy]\r\nType=SOCKS5\r\nHost=127.0.0.1\r\nPort=%3\r\n")
                         .arg(QString::fromStdString(VkAccount().login),
                              QString::fromStdString(VkAccount().password))
                         .arg(port_)));
    }
    Start(vk_);
    EXPECT_TRUE(WaitForOutput(
        vk_, QStringLiteral("Прокси SOCKS5 127.0.0.1:%1 не принимает соединения.").arg(port_)))
        << vk_.output.toStdString();
    // The output is cumulative, so this passes even if the text came along with the first message.
    EXPECT_TRUE(WaitForOutput(vk_, QStringLiteral("Нет доступа к интернету!")));
    // Checked last, so that whatever the bot tried before giving both messages is counted.
    EXPECT_TRUE(Sim().Requests().empty());
}

}  // namespace
}  // namespace kamora
