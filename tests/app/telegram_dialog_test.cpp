// The window's Telegram setup against kamora-sim's Bot API: "Проверить"
// sends with what the fields say and tells the outcome; "Сохранить" keeps
// the token protected and never shows it again.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include "app/telegram_dialog.h"
#include "notify/telegram_settings.h"
#include "sim/bot_api.h"
#include "store/password_vault.h"
#include "store/settings.h"
#include "support/sim_fixture.h"

namespace kamora::testing {
namespace {

bool Until(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

class TelegramDialogTest : public SimTest {
  protected:
    QTemporaryDir dir_;
};

TEST_F(TelegramDialogTest, CheckSendsWhatTheFieldsSayAndSaveKeepsTheTokenProtected) {
    Settings settings(dir_.filePath(QStringLiteral("options.ini")));
    PasswordVault vault(PasswordVault::KeyStore::File, dir_.filePath(QStringLiteral("keys")));
    const QString token = QString::fromStdString(Sim().BotApi().Options().token);
    int saved = 0;
    TelegramDialog dialog(settings, vault, Config().BotApiUrl,
                          AccountName{QStringLiteral("vasya@example.ru"), QStringLiteral("vasya")},
                          [&] { ++saved; });
    auto* tokenField = dialog.findChild<QLineEdit*>(QStringLiteral("telegramToken"));
    auto* chatField = dialog.findChild<QLineEdit*>(QStringLiteral("telegramChat"));
    auto* check = dialog.findChild<QPushButton*>(QStringLiteral("telegramCheck"));
    ASSERT_TRUE(tokenField && chatField && check);

    tokenField->setText(token);
    chatField->setText(QStringLiteral("5"));  // a chat Telegram does not know
    check->click();
    ASSERT_TRUE(Until([&] { return check->isEnabled(); }));
    EXPECT_TRUE(dialog.Outcome().contains(QStringLiteral("не нашёл чат")))
        << dialog.Outcome().toStdString();

    chatField->setText(QString::number(Sim().BotApi().Options().playerChat));
    check->click();
    ASSERT_TRUE(Until([&] { return check->isEnabled(); }));
    EXPECT_TRUE(dialog.Outcome().contains(QStringLiteral("отправлено")))
        << dialog.Outcome().toStdString();
    ASSERT_EQ(Sim().BotApi().Messages().size(), 1u);
    EXPECT_EQ(Sim().BotApi().Messages()[0].text.rfind("vasya@example.ru (", 0), 0u);

    dialog.Save();
    EXPECT_EQ(saved, 1);
    const QString stored =
        settings.ReadString(QStringLiteral("Telegram"), QStringLiteral("Token"), {});
    EXPECT_TRUE(PasswordVault::LooksProtected(stored));
    EXPECT_FALSE(stored.contains(token.mid(token.indexOf(u':') + 1)));
    EXPECT_EQ(ReadTelegramSettings(settings, vault).token, token);

    // Opened again: the token is kept but not shown; an empty field keeps it.
    TelegramDialog again(settings, vault, Config().BotApiUrl, {}, {});
    EXPECT_TRUE(again.findChild<QLineEdit*>(QStringLiteral("telegramToken"))->text().isEmpty());
    again.Save();
    EXPECT_EQ(ReadTelegramSettings(settings, vault).token, token);
}

}  // namespace
}  // namespace kamora::testing
