#pragma once
// Accounts for the benchmarks of the accounts window: as many as asked for
// in kamora-sim (every other one on Moi Mir), and an accounts root with a
// bot folder for each, all named in the list of running accounts.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/proc_children.h"
#include "common/cp1251.h"
#include "fleet/running_list.h"
#include "sim/sim_server.h"
#include "support/whole_file.h"

namespace kamora::bench {

inline QString AccountName(int i) {
    return QStringLiteral("account%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

inline kamora::sim::SimOptions SimWithAccounts(int count) {
    kamora::sim::SimOptions options;
    for (int i = 0; i < count; ++i) {
        kamora::sim::Account account;
        account.portal = i % 2;
        account.login = i % 2 == 0 ? "player" + std::to_string(i + 1) + "@kamora.test"
                                   : "player" + std::to_string(i + 1) + "@mail.ru";
        account.password = "pass-" + std::to_string(i + 1);
        account.friends = {"11", "22"};
        options.accounts.push_back(account);
    }
    return options;
}

// An account folder per sim account, its password in the clear as older
// files hold it ("Сохранить логин и пароль" keeps the sign-in), and the list
// of running accounts naming them all, so that the window starts every one.
// All written whole before the window starts.
inline bool WriteAccounts(const QString& root, const kamora::sim::SimServer& sim, int count) {
    QSet<QString> names;
    for (int i = 0; i < count; ++i) {
        const kamora::sim::Account& account = sim.Accounts().at(static_cast<size_t>(i));
        const QString folder = QDir(root).filePath(AccountName(i));
        const QByteArray options =
            kamora::ToCp1251(QStringLiteral("[user]\r\nportal=%1\r\nlogin=%2\r\npass=%3\r\n"
                                            "[Options]\r\nsCheckBox28=1\r\n")
                                 .arg(account.portal)
                                 .arg(QString::fromStdString(account.login),
                                      QString::fromStdString(account.password)));
        if (!QDir().mkpath(folder) ||
            !kamora::test::WriteWholeFile(QDir(folder).filePath(QStringLiteral("options.ini")),
                                          options)) {
            return false;
        }
        names.insert(AccountName(i));
    }
    return kamora::WriteRunningList(root, names);
}

// Starts the real accounts window offscreen over `root` in `dir`, on a clock
// `scale` times faster. No session bus: the saved passwords (and a token)
// stay in the key file of the data folder in `dir`, away from the player's
// own keyring and folders. Its output goes to out.txt and err.txt there.
inline bool StartAccountsWindow(QProcess& window, const QTemporaryDir& dir, const QString& program,
                                const QString& root, const QString& ini, double scale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    window.setProcessEnvironment(env);
    window.setWorkingDirectory(dir.path());
    window.setStandardOutputFile(dir.filePath(QStringLiteral("out.txt")));
    window.setStandardErrorFile(dir.filePath(QStringLiteral("err.txt")));
    window.start(program, {QStringLiteral("--folder"), root, QStringLiteral("--config"), ini,
                           QStringLiteral("--time-scale"), QString::number(scale)});
    return window.waitForStarted();
}

// Asks the window to end (SIGTERM, as at a log-out: it stops its bots
// politely); one that has not ended within `timeoutMs` is killed. False
// when it had to be.
inline bool EndAccountsWindow(QProcess& window, int timeoutMs) {
    window.terminate();
    if (window.waitForFinished(timeoutMs)) {
        return true;
    }
    std::fprintf(stderr, "the window did not end; killed\n");
    window.kill();
    window.waitForFinished();
    return false;
}

// Once the window started by StartAccountsWindow in `dir` has ended: a bot
// of `bots` it left behind is ended here, by its pid, and fails the run (a
// pid taken again meanwhile is left alone); a failed run shows what the
// window wrote to err.txt. The run's status: `status`, or 1.
inline int AfterAccountsWindow(const QTemporaryDir& dir, const std::vector<qint64>& bots,
                               const QString& botProgram, int status) {
    for (const qint64 pid : bots) {
        if (StillBot(pid, botProgram)) {
            std::fprintf(stderr, "bot %lld outlived the window; killed\n",
                         static_cast<long long>(pid));
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            status = 1;
        }
    }
    if (status != 0) {
        QFile err(dir.filePath(QStringLiteral("err.txt")));
        if (err.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "the window said:\n%s\n", err.readAll().constData());
        }
    }
    return status;
}

}  // namespace kamora::bench
