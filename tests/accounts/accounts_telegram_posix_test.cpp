// The accounts window's one Telegram setup, against kamora-sim's Bot API and
// real bots: set up through its dialog, it alone tells the player (each
// message headed by its account) and reads the commands, while its bots,
// one of them with a setup of its own in its folder, keep silent. A bot
// killed outright (SIGKILL: POSIX) is told once.
#include <signal.h>

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>

#include "accounts_fixture.h"
#include "app/accounts/fleet_telegram.h"
#include "app/telegram_dialog.h"
#include "notify/telegram_settings.h"
#include "sim/bot_api.h"
#include "store/settings.h"
#include "support/secret_forms.h"

namespace kamora::test {
namespace {

class AccountsTelegramTest : public AccountsWindowTest {
  protected:
    sim::BotApiWorld& Api() { return Sim().BotApi(); }
    QString Token() { return QString::fromStdString(Api().Options().token); }

    // A message of the player's chat, dated by the window's clock (which
    // runs ahead of the real one): an old one would not be carried out.
    void Say(std::int64_t chat, const std::string& text) {
        Api().AddUpdate(sim::BotUpdateIn{chat, chat, text, clock_.Now().toSecsSinceEpoch()});
    }
    // How many of the messages sent so far hold `part`.
    int Count(const std::string& part) {
        int n = 0;
        for (const sim::SentMessage& message : Api().Messages()) {
            for (std::size_t at = message.text.find(part); at != std::string::npos;
                 at = message.text.find(part, at + 1)) {
                ++n;
            }
        }
        return n;
    }
    std::string AllText() {
        std::string all;
        for (const sim::SentMessage& message : Api().Messages()) {
            all += message.text + "\n---\n";
        }
        return all;
    }
    bool Delivered(const std::string& part, int ms = 60000) {
        return WaitUntil([&] { return Count(part) > 0; }, ms);
    }
    // Once the notifier has nothing left to send.
    bool Quiet() {
        return WaitUntil([&] {
            const Notifier* notifier = window_->Telegram().Current();
            return notifier != nullptr && notifier->Out()->Idle();
        });
    }
};

TEST_F(AccountsTelegramTest, OneSetupTellsEveryAccountAndObeysOnlyThePlayersChat) {
    const auto logins = SimLogins();
    AccountsWindow& window = Open();
    ASSERT_EQ(AddThroughDialog(QStringLiteral("anna"), logins[0]), QString());
    ASSERT_EQ(AddThroughDialog(QStringLiteral("vera"), logins[1]), QString());
    ASSERT_EQ(AddThroughDialog(QStringLiteral("boris"),
                               {0, logins[2].login, QStringLiteral("not-his-password")}),
              QString());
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
    QDirIterator files(dir_.Path(), QDir::Files, QDirIterator::Subdirectories);
    int searched = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ExpectNoToken(file.readAll(), Token(), file.fileName());
        ++searched;
    }
    EXPECT_GE(searched, 8);
}

}  // namespace
}  // namespace kamora::test
