// kamora-sim: the substitute world as a program of its own, for manual runs
// and for tests that run the bot in another process.
//
//   kamora-sim [--write-ini PATH] [--accounts FILE] [--print-accounts] [--port-file PATH]
//              [--moimir-session-seconds N] [--proxy http|socks5[:USER:PASSWORD]]...
//
// --proxy: a recording proxy of the sim's own on a loopback port (printed),
// asking for USER and PASSWORD when given, for trying an account's proxy by
// hand; as many as given.
//
// --moimir-session-seconds N: Moi Mir session keys expire N seconds (real
// time) after their sign-in, as the network's do; by default they never do.
//
// --accounts FILE: a JSON array of {"portal","login","password","viewerId",
// "authKey","sessionKey","friends":[...]}; missing ids and keys are issued.
// Serves until SIGINT or SIGTERM (on Windows: Ctrl-C, Ctrl-Break, its
// console closing, or taskkill without /F).

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "sim/bot_api.h"
#include "sim/control.h"
#include "sim/proxy_server.h"
#include "sim/sim_server.h"
#include "sim/stop_wait.h"

namespace {

using kamora::sim::Account;

struct Arguments {
    std::string iniPath;
    std::string accountsPath;
    std::string portFile;
    bool printAccounts = false;
    int moiMirSessionSeconds = 0;
    std::vector<kamora::sim::ProxyOptions> proxies;
};

// "http", "socks5", or either followed by ":USER:PASSWORD".
bool ParseProxy(const std::string& text, kamora::sim::ProxyOptions& proxy) {
    const std::size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    if (kind == "http") {
        proxy.kind = kamora::sim::ProxyKind::Http;
    } else if (kind == "socks5") {
        proxy.kind = kamora::sim::ProxyKind::Socks5;
    } else {
        return false;
    }
    if (colon == std::string::npos) {
        return true;
    }
    const std::size_t second = text.find(':', colon + 1);
    if (second == std::string::npos || second == colon + 1) {
        return false;
    }
    proxy.user = text.substr(colon + 1, second - colon - 1);
    proxy.password = text.substr(second + 1);
    return true;
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--write-ini" && hasValue) {
            args.iniPath = argv[++i];
        } else if (arg == "--accounts" && hasValue) {
            args.accountsPath = argv[++i];
        } else if (arg == "--port-file" && hasValue) {
            args.portFile = argv[++i];
        } else if (arg == "--moimir-session-seconds" && hasValue) {
            args.moiMirSessionSeconds = std::atoi(argv[++i]);
        } else if (arg == "--print-accounts") {
            args.printAccounts = true;
        } else if (kamora::sim::ProxyOptions proxy;
                   arg == "--proxy" && hasValue && ParseProxy(argv[i + 1], proxy)) {
            args.proxies.push_back(proxy);
            ++i;
        } else {
            std::cerr << "usage: kamora-sim [--write-ini PATH] [--accounts FILE] "
                         "[--print-accounts] [--port-file PATH] [--moimir-session-seconds N] "
                         "[--proxy http|socks5[:USER:PASSWORD]]...\n";
            return false;
        }
    }
    return true;
}

// Appends to accounts. A missing key reads as 0 or an empty string, and empty ids and keys are
// what CompleteAccount fills in.
bool ReadAccounts(const std::string& path, std::vector<Account>& accounts) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "kamora-sim: cannot read " << path << "\n";
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Text that does not parse gives a null document, which is not an array either, so broken JSON
    // ends here too.
    if (!doc.isArray()) {
        std::cerr << "kamora-sim: " << path << ": expected a JSON array of accounts\n";
        return false;
    }
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject o = value.toObject();
        Account a;
        a.portal = o.value("portal").toInt();
        a.login = o.value("login").toString().toStdString();
        a.password = o.value("password").toString().toStdString();
        a.viewerId = o.value("viewerId").toString().toStdString();
        a.authKey = o.value("authKey").toString().toStdString();
        a.sessionKey = o.value("sessionKey").toString().toStdString();
        for (const QJsonValue& f : o.value("friends").toArray()) {
            // Friends may be written as strings or as numbers: "11" and 11 both become "11".
            a.friends.push_back(f.isString() ? f.toString().toStdString()
                                             : std::to_string(f.toInteger()));
        }
        accounts.push_back(std::move(a));
    }
    return true;
}

bool WriteText(const std::string& path, const std::string& text) {
    // Binary mode keeps "\n" as one byte on Windows too. A failed open leaves the stream in a
    // failed state, so the single check after the write covers both.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::cerr << "kamora-sim: cannot write " << path << "\n";
        return false;
    }
    return true;
}

// Gives one NAME=port line per service. The cast relies on the Service values running from 0 to
// kServiceCount - 1 without gaps.
std::string PortList(const kamora::sim::SimServer& sim) {
    std::string out;
    for (int i = 0; i < kamora::sim::kServiceCount; ++i) {
        const auto service = static_cast<kamora::sim::Service>(i);
        out += std::string(kamora::sim::ServiceName(service)) + "=" +
               std::to_string(sim.Port(service)) + "\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, args)) {
        return 2;
    }
    kamora::sim::SimOptions options;
    options.world.renewMissions = true;
    if (!args.accountsPath.empty() && !ReadAccounts(args.accountsPath, options.accounts)) {
        return 1;
    }

    kamora::sim::PrepareStopWait();

    kamora::sim::SimServer sim(options);
    sim.SetMoiMirSessionLifetime(args.moiMirSessionSeconds);
    sim.Start();
    if (!args.iniPath.empty() && !WriteText(args.iniPath, sim.KamoraIni())) {
        return 1;
    }
    if (!args.portFile.empty() && !WriteText(args.portFile, PortList(sim))) {
        return 1;
    }
    std::cout << "kamora-sim serving on 127.0.0.1:\n" << PortList(sim);
    if (args.printAccounts) {
        std::cout << "accounts:\n" << kamora::sim::AccountsJson(sim.Accounts());
        // The test world's own bot: not a secret of anyone's.
        const kamora::sim::BotApiOptions& bot = sim.BotApi().Options();
        std::cout << "\nTelegram: token " << bot.token << ", player's chat " << bot.playerChat
                  << ", a stranger's chat " << bot.strangerChat << "\n";
    }
    // The proxies are Qt's sockets on a thread of their own, which want an
    // application object to exist.
    std::unique_ptr<QCoreApplication> app;
    if (!args.proxies.empty()) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::vector<std::unique_ptr<kamora::sim::ProxyServer>> proxies;
    for (const kamora::sim::ProxyOptions& options : args.proxies) {
        auto proxy = std::make_unique<kamora::sim::ProxyServer>(options);
        if (!proxy->Start()) {
            std::cerr << "kamora-sim: no free port for a proxy\n";
            return 1;
        }
        std::cout << "proxy: " << kamora::sim::ProxyKindName(options.kind)
                  << " 127.0.0.1:" << proxy->Port()
                  << (options.user.empty() ? "" : " (with a user and password)") << "\n";
        proxies.push_back(std::move(proxy));
    }
    std::cout << "control: " << sim.BaseUrl(kamora::sim::Service::Probe) << "/__sim/requests"
              << std::endl;

    kamora::sim::WaitForStop();
    for (const auto& proxy : proxies) {
        proxy->Stop();
    }
    sim.Stop();
    return 0;
}
