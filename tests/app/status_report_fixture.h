#pragma once
// Account folders made on disk as bots leave them, for "--status" to read:
// each file written by the code that writes it in a running bot.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/status_report.h"
#include "common/clock.h"
#include "store/activity_log.h"
#include "store/bot_state.h"
#include "store/settings.h"

namespace kamora {

const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0, 0));

class StatusReportTest : public ::testing::Test {
  protected:
    QString Folder(const QString& name) {
        const QString folder = root_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }
    static void SaveLogin(const QString& folder, const QString& login) {
        Settings(QDir(folder).filePath(QStringLiteral("options.ini")))
            .WriteString(QStringLiteral("user"), QStringLiteral("login"), login);
    }
    // By default as the bot of this process (the one that holds a lock taken
    // here) wrote it.
    static void SaveState(const QString& folder, qint64 nextInMinutes,
                          const QString& login = QStringLiteral("vasya@example.ru"),
                          qint64 pid = QCoreApplication::applicationPid()) {
        BotState state;
        state.login = login;
        state.portal = 0;
        state.lastCycle = kNow.addSecs(-3600);
        state.nextCycle = kNow.addSecs(nextInMinutes * 60);
        state.pid = pid;
        ASSERT_TRUE(WriteBotState(folder, state));
    }
    // The lines a bot logged at `when`, into the folder's log as it writes it.
    static void Log(const QString& folder, const QDateTime& when, const QStringList& messages) {
        VirtualClock clock(when);
        ActivityLog log(clock, QDir(folder).filePath(QStringLiteral("log")));
        for (const QString& message : messages) {
            log.WriteLog(message);
            clock.Advance(1000);
        }
    }

    QTemporaryDir root_;
};

}  // namespace kamora
