// A player's evening with the accounts window, against kamora-sim: three
// accounts added through the dialog (one with a wrong password), "Запустить
// все" with the sign-ins spread, each row's state as it changes, the wrong
// password as "нужны вы", a bot killed outright (SIGKILL: POSIX) started
// again, closing and opening the window again, "Остановить все".
#include <signal.h>

#include <QComboBox>
#include <QSystemTrayIcon>
#include <algorithm>
#include <map>

#include "accounts_fixture.h"
#include "app/accounts/day_log_view.h"
#include "fleet/running_list.h"
#include "store/vault_forms.h"

namespace kamora::test {
namespace {

TEST_F(AccountsWindowTest, AddThreeStartAllWatchTheRowsKillOneStopAll) {
    AccountsWindow& window = Open();
    ASSERT_NO_FATAL_FAILURE(AddAnnaVeraAndBoris());
    ASSERT_EQ(window.Table().rowCount(), 3);
    // Saved for the bot alone, in the key file's form, never in the clear.
    for (const QString& name : {"anna", "vera", "boris"}) {
        EXPECT_TRUE(OptionsText(name).contains(QStringLiteral("pass=") + vault_forms::kFile))
            << name.toStdString();
        EXPECT_FALSE(OptionsText(name).contains(QStringLiteral("-pass"))) << name.toStdString();
    }

    // Every text each row's state cell showed, in order.
    std::map<QString, QStringList> shown;
    std::map<QString, std::vector<QDateTime>> signIns;
    QObject::connect(&window.Table(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from) {
                         const QString name = window.Table().NameAt(from.row());
                         const QString text = StateText(name);
                         if (shown[name].isEmpty() || shown[name].back() != text) {
                             shown[name] << text;
                             if (text == QStringLiteral("входит")) {
                                 signIns[name].push_back(clock_.Now());
                             }
                         }
                     });
    window.findChild<QPushButton*>(QStringLiteral("StartAllButton"))->click();
    for (const QString& name : {"anna", "vera"}) {
        ASSERT_TRUE(WaitUntil([&] {
            return StateText(name) == QStringLiteral("работает") && View(name).nextCycle.isValid();
        })) << name.toStdString()
            << ": " << StateText(name).toStdString();
    }
    ASSERT_TRUE(
        WaitUntil([&] { return View(QStringLiteral("boris")).state == AccountState::NeedsYou; }));
    EXPECT_EQ(StateText(QStringLiteral("boris")),
              QStringLiteral("нужны вы: вход не удался: проверьте логин и пароль"));
    for (const QString& name : {"anna", "vera", "boris"}) {
        const QStringList& texts = shown[name];
        EXPECT_TRUE(texts.contains(QStringLiteral("ждёт очереди на вход")) ||
                    texts.front() == QStringLiteral("входит"))
            << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("входит"))) << texts.join(" | ").toStdString();
    }
    // One sign-in at a time, at least the shortest gap (5 s of the clock) apart.
    std::vector<QDateTime> starts;
    for (const auto& [name, times] : signIns) {
        ASSERT_EQ(times.size(), 1u) << name.toStdString();
        starts.push_back(times.front());
    }
    std::sort(starts.begin(), starts.end());
    ASSERT_EQ(starts.size(), 3u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i - 1].msecsTo(starts[i]), 5000) << "sign-in " << i;
    }
    // The row's figures come from the bot's events.
    const AccountsTable& table = window.Table();
    EXPECT_EQ(table.Text(QStringLiteral("vera"), AccountsTable::Account),
              QStringLiteral("vera (vera@mail.ru)"));
    EXPECT_EQ(table.Text(QStringLiteral("vera"), AccountsTable::Network),
              QStringLiteral("Мой Мир"));
    EXPECT_NE(table.Text(QStringLiteral("anna"), AccountsTable::Energy), QStringLiteral("—"));
    EXPECT_NE(table.Text(QStringLiteral("anna"), AccountsTable::NextCycle), QStringLiteral("—"));
    EXPECT_TRUE(table.Text(QStringLiteral("anna"), AccountsTable::Today)
                    .startsWith(QStringLiteral("ходки ")));
    EXPECT_NE(table.Text(QStringLiteral("anna"), AccountsTable::LastLine), QStringLiteral("—"));
    // The one icon: its badge and a tooltip led by what needs the player.
    EXPECT_TRUE(window.TrayToolTip().startsWith(QStringLiteral("Нужны вы: boris\n")))
        << window.TrayToolTip().toStdString();
    EXPECT_LE(window.Tray().toolTip().size(), 127);
    EXPECT_TRUE(window.Tray().toolTip().contains(QStringLiteral("Работают 2 из 3")));

    // Chosen in the table: its day log below, from the file and then as it comes.
    window.SelectAccount(QStringLiteral("anna"));
    EXPECT_EQ(window.DayLog().ShownAccount(), QStringLiteral("anna"));
    ASSERT_GT(window.DayLog().EntryCount(), 0);
    // Its bot has loaded the city list: the choice of city offers it.
    AccountDialog* edit = window.OpenEditDialog();
    ASSERT_NE(edit, nullptr);
    auto* city = edit->findChild<QComboBox*>(QStringLiteral("sComboBox4"));
    EXPECT_TRUE(city->isEnabled());
    EXPECT_EQ(city->count(), View(QStringLiteral("anna")).cities.size());
    EXPECT_GT(city->count(), 0);
    edit->reject();

    // A bot killed outright is started again after its pause.
    const qint64 killed = View(QStringLiteral("anna")).pid;
    ASSERT_GT(killed, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(killed), SIGKILL), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return StateText(QStringLiteral("anna"))
                .startsWith(QStringLiteral("упал, перезапуск в "));
        },
        60000))
        << StateText(QStringLiteral("anna")).toStdString();
    ASSERT_TRUE(WaitUntil([&] {
        return StateText(QStringLiteral("anna")) == QStringLiteral("работает") &&
               View(QStringLiteral("anna")).pid != killed;
    }));

    // Closed and opened again: the accounts that ran run again; the one that
    // needs the player waits for the player.
    Close();
    EXPECT_EQ(ReadRunningList(root_), (QSet<QString>{"anna", "vera", "boris"}));
    AccountsWindow& again = Open();
    supervisor_->StartRemembered();
    for (const QString& name : {"anna", "vera"}) {
        ASSERT_TRUE(WaitUntil([&] { return StateText(name) == QStringLiteral("работает"); }))
            << name.toStdString();
    }
    ASSERT_TRUE(
        WaitUntil([&] { return View(QStringLiteral("boris")).state == AccountState::NeedsYou; }));

    again.findChild<QPushButton*>(QStringLiteral("StopAllButton"))->click();
    ASSERT_TRUE(WaitUntil([&] { return supervisor_->AllEnded(); }, 90000));
    for (const QString& name : {"anna", "vera"}) {
        EXPECT_EQ(StateText(name), QStringLiteral("остановлен")) << name.toStdString();
        EXPECT_EQ(View(name).exitCode, 0);
    }
    EXPECT_TRUE(ReadRunningList(root_).isEmpty());
}

}  // namespace
}  // namespace kamora::test
