// The accounts window's one Telegram setup, against kamora-sim's Bot API and
// real bots: set up through its dialog, it alone tells the player (each
// message headed by its account) and reads the commands, while its bots,
// one of them with a setup of its own in its folder, keep silent. A bot
// killed outright (SIGKILL: POSIX) is told once, and so is a bot program
// that cannot be started (a file without the right to run it: POSIX). The
// real kamora-accounts asked to end by SIGTERM lets its last message out.
#include <signal.h>

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <algorithm>

#include "accounts_telegram_fixture.h"
#include "app/telegram_dialog.h"
#include "fleet/running_list.h"
#include "notify/telegram_settings.h"
#include "sim/sim_server.h"
#include "store/settings.h"
#include "support/built_program.h"
#include "support/secret_forms.h"

namespace kamora::test {
namespace {

const std::string kBorisFailedText = "boris@kamora.test (boris): вход не удался";

TEST_F(AccountsTelegramTest, OneSetupTellsEveryAccountAndObeysOnlyThePlayersChat) {
    AccountsWindow& window = Open();
    ASSERT_NO_FATAL_FAILURE(AddAnnaVeraAndBoris());
    // Anna's folder was a lone bot's once, with its own setup for the same
    // Telegram bot: run by the window, it must neither send nor read.
    {
        Settings anna(QDir(root_).filePath(QStringLiteral("anna/options.ini")));
        TelegramSettings own;
        own.token = Token();
        own.chatId = Api().Options().playerChat;
        WriteTelegramSettings(anna, *writer_, own);
    }

    // The setup, as the player makes it: "Проверить" with nothing filled in
    // says what is missing and sends nothing; then the fields, the test
    // message, "Сохранить".
    TelegramDialog* dialog = window.OpenTelegramDialog();
    ASSERT_NE(dialog, nullptr);
    auto* check = dialog->findChild<QPushButton*>(QStringLiteral("telegramCheck"));
    check->click();
    EXPECT_EQ(dialog->Outcome(),
              QStringLiteral("Не отправлено: не заданы токен бота (его выдаёт BotFather) и "
                             "номер чата."));
    dialog->findChild<QLineEdit*>(QStringLiteral("telegramToken"))->setText(Token());
    dialog->findChild<QLineEdit*>(QStringLiteral("telegramChat"))
        ->setText(QString::number(Api().Options().playerChat));
    check->click();
    ASSERT_TRUE(WaitUntil([&] { return check->isEnabled(); }));
    EXPECT_TRUE(dialog->Outcome().contains(QStringLiteral("отправлено")))
        << dialog->Outcome().toStdString();
    ASSERT_EQ(Api().Messages().size(), 1u);
    EXPECT_EQ(Api().Messages()[0].text.rfind("окно аккаунтов (accounts): проверка связи", 0), 0u)
        << Api().Messages()[0].text;
    dialog->Save();
    ASSERT_NE(window.Telegram().Current(), nullptr);
    EXPECT_TRUE(QFile::exists(AccountsSettingsPath(root_)));
    Api().ClearMessages();

    window.findChild<QPushButton*>(QStringLiteral("StartAllButton"))->click();
    for (const QString& name : {"anna", "vera"}) {
        ASSERT_TRUE(WaitUntil([&] {
            return StateText(name) == QStringLiteral("работает") && View(name).nextCycle.isValid();
        })) << name.toStdString();
    }
    ASSERT_TRUE(
        WaitUntil([&] { return View(QStringLiteral("boris")).state == AccountState::NeedsYou; }));
    ASSERT_TRUE(Delivered("boris@kamora.test (boris): вход не удался")) << AllText();
    ASSERT_TRUE(Quiet());
    // Told once, by the window: the bot's own word, not a second one about
    // its end, and nothing of the accounts that play.
    EXPECT_EQ(Count("(boris)"), 1) << AllText();
    EXPECT_EQ(Count("(anna)"), 0) << AllText();
    EXPECT_EQ(Count("(vera)"), 0) << AllText();

    // A bot killed outright: one message, the restart in it.
    const qint64 killed = View(QStringLiteral("anna")).pid;
    ASSERT_GT(killed, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(killed), SIGKILL), 0);
    ASSERT_TRUE(
        Delivered("anna@kamora.test (anna): бот неожиданно завершился — процесс упал или "
                  "был убит; перезапуск через "))
        << AllText();
    ASSERT_TRUE(WaitUntil([&] {
        return StateText(QStringLiteral("anna")) == QStringLiteral("работает") &&
               View(QStringLiteral("anna")).pid != killed;
    }));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Count("(anna)"), 1) << AllText();

    // The summary: each account with today's figures and what failed.
    const QStringList summary = window.Telegram().SummaryTexts();
    ASSERT_EQ(summary.size(), 3);
    for (const QString& part : summary) {
        EXPECT_TRUE(part.contains(QStringLiteral(": итоги дня. Сегодня"))) << part.toStdString();
    }
    EXPECT_TRUE(summary[0].startsWith(QStringLiteral("anna@kamora.test (anna)")));
    EXPECT_TRUE(summary[0].contains(QStringLiteral("бот неожиданно завершился — процесс упал")))
        << summary[0].toStdString();
    EXPECT_TRUE(summary[1].contains(QStringLiteral("Сбои сегодня:\n• ")))
        << summary[1].toStdString();
    EXPECT_TRUE(summary[2].contains(QStringLiteral("Сбоев сегодня не было.")))
        << summary[2].toStdString();

    // A stranger's /stop does nothing; the player's /status answers for all.
    Api().ClearMessages();
    Say(Api().Options().strangerChat, "/stop");
    Say(Api().Options().strangerChat, "/stop anna");
    Say(Api().Options().playerChat, "/status");
    ASSERT_TRUE(Delivered("vera@mail.ru (vera): работает")) << AllText();
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Count("anna@kamora.test (anna): работает"), 1) << AllText();
    EXPECT_EQ(Count("boris@kamora.test (boris): нужны вы: вход не удался"), 1) << AllText();
    EXPECT_EQ(Count("; сегодня: ходки "), 3) << AllText();
    for (const sim::SentMessage& message : Api().Messages()) {
        EXPECT_EQ(message.chatId, Api().Options().playerChat);
    }
    EXPECT_EQ(View(QStringLiteral("anna")).state, AccountState::Running);
    EXPECT_EQ(View(QStringLiteral("vera")).state, AccountState::Running);

    // /cycle for one account runs its cycle now; /stop for one stops it alone.
    const int veraCycles = View(QStringLiteral("vera")).cycles;
    Say(Api().Options().playerChat, "/cycle VERA");
    ASSERT_TRUE(Delivered("vera@mail.ru (vera): цикл запущен.")) << AllText();
    ASSERT_TRUE(WaitUntil([&] { return View(QStringLiteral("vera")).cycles > veraCycles; }));
    Say(Api().Options().playerChat, "/stop anna");
    ASSERT_TRUE(Delivered("anna@kamora.test (anna): останавливается")) << AllText();
    ASSERT_TRUE(
        WaitUntil([&] { return View(QStringLiteral("anna")).state == AccountState::Stopped; }));
    EXPECT_EQ(View(QStringLiteral("vera")).state, AccountState::Running);
    Say(Api().Options().playerChat, "/start nobody");
    ASSERT_TRUE(Delivered("Нет аккаунта «nobody». Аккаунты: anna, boris, vera.")) << AllText();
    EXPECT_EQ(View(QStringLiteral("anna")).state, AccountState::Stopped);
    // The window read every command: no bot took the reading over.
    EXPECT_TRUE(window.Telegram().Current()->Commands()->Reading());

    Close();
    // The stranger was logged once, beside the accounts.
    int strangerLines = 0;
    QDirIterator logs(root_, {QStringLiteral("log*.txt")}, QDir::Files);
    while (logs.hasNext()) {
        QFile file(logs.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        strangerLines += static_cast<int>(file.readAll().count("777001"));
    }
    EXPECT_EQ(strangerLines, 1);
    // The token is in no file of the accounts, their logs, the key folder.
    EXPECT_GE(ExpectNoTokenInFiles(dir_.Path(), Token()), 8);
}

// Passes real time, processing events: what would come meanwhile, comes.
void Pass(int ms) {
    WaitUntil([] { return false; }, ms);
}

// A bot program that cannot be started at all: the accounts need the
// player, and the player hears it once per failed start, each account by
// name, and nothing more while restart pauses and the watch go by. A bot
// that was killed and whose restart finds the program no longer runnable
// is told both.
TEST_F(AccountsTelegramTest, ABotProgramThatCannotStartIsToldOncePerFailedStart) {
    const auto logins = SimLogins();
    const QString bin = dir_.FilePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString program = QDir(bin).filePath(QStringLiteral("kamora-bot-nox"));
    FleetOptions options = Options();
    options.botProgram = program;
    options.watchEveryMs = 5000;
    AccountsWindow& window = Open(options);
    ASSERT_EQ(AddThroughDialog(QStringLiteral("anna"), logins[0]), QString());
    ASSERT_EQ(AddThroughDialog(QStringLiteral("vera"), logins[1]), QString());
    SetUpTelegram(Token(), Api().Options().playerChat);
    const std::string notStarted =
        QStringLiteral(": бот не запущен — не удалось запустить программу бота (%1).")
            .arg(program)
            .toStdString();
    const std::string anna = "anna@kamora.test (anna)";
    const std::string vera = "vera@mail.ru (vera)";
    const int quietWhileMs =
        static_cast<int>(3 * std::max(options.firstRestartMs, options.watchEveryMs) / kScale);

    // No program there.
    window.findChild<QPushButton*>(QStringLiteral("StartAllButton"))->click();
    for (const QString& name : {"anna", "vera"}) {
        ASSERT_TRUE(WaitUntil([&] { return View(name).state == AccountState::NeedsYou; }))
            << name.toStdString();
        EXPECT_TRUE(StateText(name).startsWith(QStringLiteral("нужны вы: не удалось запустить")))
            << StateText(name).toStdString();
    }
    ASSERT_TRUE(Delivered(anna + notStarted)) << AllText();
    ASSERT_TRUE(Delivered(vera + notStarted)) << AllText();
    Pass(quietWhileMs);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Count(anna + notStarted), 1) << AllText();
    EXPECT_EQ(Count(vera + notStarted), 1) << AllText();

    // The program there: Anna plays. Then it loses the right to run and her
    // bot is killed.
    ASSERT_TRUE(QFile::link(program_, program));
    window.SelectAccount(QStringLiteral("anna"));
    window.findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
    ASSERT_TRUE(WaitUntil([&] { return StateText(QStringLiteral("anna")) == "работает"; }))
        << StateText(QStringLiteral("anna")).toStdString();
    const qint64 pid = View(QStringLiteral("anna")).pid;
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(QFile::remove(program));
    {
        QFile plain(program);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("#!/bin/sh\n");
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    Api().ClearMessages();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(Delivered(anna + ": бот неожиданно завершился — процесс упал или был убит; "
                                 "перезапуск через "))
        << AllText();
    ASSERT_TRUE(Delivered(anna + notStarted)) << AllText();
    EXPECT_EQ(View(QStringLiteral("anna")).state, AccountState::NeedsYou);
    Pass(quietWhileMs);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Count(anna + notStarted), 1) << AllText();
    EXPECT_EQ(Count("(vera)"), 0) << AllText();
    // The day's summary keeps it too.
    const QStringList summary = window.Telegram().SummaryTexts();
    ASSERT_EQ(summary.size(), 2);
    EXPECT_TRUE(
        summary[0].contains(QStringLiteral("бот не запущен — не удалось запустить программу бота")))
        << summary[0].toStdString();
}

// The real kamora-accounts, asked to end by SIGTERM (as at a log-out) while
// Telegram holds back the message of a failed sign-in (a 429): the message
// goes out before the program ends. Slower time than the other tests, so
// that the hold is long enough to send the signal within it.
TEST_F(AccountsTelegramTest, AStopSignalLetsTheLastMessageOutBeforeTheProgramEnds) {
    const QString accounts = BuiltProgram(QStringLiteral("app/kamora-accounts"));
    ASSERT_TRUE(QFile::exists(accounts));
    Open();
    ASSERT_EQ(AddBorisWithWrongPassword(), QString());
    SetUpTelegram(Token(), Api().Options().playerChat);
    Close();
    ASSERT_TRUE(WriteRunningList(root_, {QStringLiteral("boris")}));

    constexpr double kSlowScale = 4;
    // 6 s of its clock: 1.5 s of real time to send the signal in, and
    // 2.25 s left of the 15 s it waits at most.
    Api().LimitNext(1, 6);
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(env);
    window.setStandardOutputFile(dir_.FilePath(QStringLiteral("accounts-out.txt")));
    window.setStandardErrorFile(dir_.FilePath(QStringLiteral("accounts-err.txt")));
    window.start(accounts, {QStringLiteral("--folder"), root_, QStringLiteral("--config"), ini_,
                            QStringLiteral("--time-scale"), QString::number(kSlowScale)});
    ASSERT_TRUE(window.waitForStarted());
    const auto held = [&] {
        for (const sim::RecordedRequest& request : Sim().Requests(sim::Service::BotApi)) {
            if (request.path.ends_with("/sendMessage")) {
                return true;
            }
        }
        return false;
    };
    const bool wasHeld = WaitUntil(held, 120000);
    if (!wasHeld || Count(kBorisFailedText) != 0) {
        window.kill();
        window.waitForFinished();
    }
    ASSERT_TRUE(wasHeld);
    ASSERT_EQ(Count(kBorisFailedText), 0) << AllText();
    window.terminate();
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_EQ(Count(kBorisFailedText), 1) << AllText();
}

}  // namespace
}  // namespace kamora::test
