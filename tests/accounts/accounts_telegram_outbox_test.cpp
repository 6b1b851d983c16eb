// What the accounts window's Telegram outbox still holds when the window
// ends or its setup is saved again, against kamora-sim's Bot API and a real
// bot whose sign-in fails (the wrong password): the message is held back by
// Telegram (a 429) or stuck in an outage when it happens.
#include <QAction>
#include <QMenu>

#include "accounts_telegram_fixture.h"
#include "sim/sim_server.h"

namespace kamora::test {
namespace {

const std::string kBorisFailed = "boris@kamora.test (boris): вход не удался";

class AccountsOutboxTest : public AccountsTelegramTest {
  protected:
    // Boris, with a password that is not his; Telegram set up.
    AccountsWindow& OpenWithBoris() {
        AccountsWindow& window = Open();
        EXPECT_EQ(AddBorisWithWrongPassword(), QString());
        SetUpTelegram(Token(), Api().Options().playerChat);
        return window;
    }
    // Starts Boris with the window's button; true once his bot has ended
    // and its word of the failed sign-in waits in the outbox, as `waiting`
    // says it waits.
    bool FailBoris(const std::function<bool(const Outbox&)>& waiting) {
        window_->SelectAccount(QStringLiteral("boris"));
        window_->findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
        return WaitUntil([&] {
            const Notifier* notifier = window_->Telegram().Current();
            return View(QStringLiteral("boris")).state == AccountState::NeedsYou &&
                   supervisor_->AllEnded() && notifier != nullptr && waiting(*notifier->Out());
        });
    }
    void ExitFromTray() {
        for (QAction* action : window_->TrayMenu().actions()) {
            if (action->text() == QStringLiteral("Выход")) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no Выход in the tray menu";
    }
};

struct ExitCase {
    const char* name;
    bool outage;  // Telegram takes nothing and answers nothing
};

class LastWordsTest : public AccountsOutboxTest, public ::testing::WithParamInterface<ExitCase> {};

// The window's end (as the tray's "Выход" and a stop signal begin it) waits
// for the outbox, on the clock and for a bounded time: a message Telegram
// only held back goes out before the window is gone; in an outage the
// window ends all the same, long before the send's own timeout (30 s of
// real time, the sim's hang two minutes) would have let it.
TEST_P(LastWordsTest, TheWaitingMessageGoesOutOrTheBoundEndsTheWait) {
    AccountsWindow& window = OpenWithBoris();
    if (GetParam().outage) {
        sim::Fault hang;
        hang.service = sim::Service::BotApi;
        hang.kind = sim::FaultKind::Hang;
        hang.count = -1;
        Sim().InjectFault(hang);
        ASSERT_TRUE(FailBoris([](const Outbox& out) { return out.Sending(); }));
    } else {
        // 5 s of the clock: well inside the bound.
        Api().LimitNext(1, 5);
        ASSERT_TRUE(FailBoris([](const Outbox& out) { return out.Figures().limited == 1; }));
    }
    ASSERT_FALSE(window.Telegram().Current()->Out()->Idle());
    ASSERT_EQ(Count(kBorisFailed), 0);

    ExitFromTray();
    ASSERT_TRUE(window.Exiting());
    ASSERT_TRUE(WaitUntil([&] { return window.ExitDone(); }, 20000));
    EXPECT_EQ(Count(kBorisFailed), GetParam().outage ? 0 : 1) << AllText();
    if (!GetParam().outage) {
        EXPECT_TRUE(window.Telegram().Current()->Out()->Idle());
    }
}

INSTANTIATE_TEST_SUITE_P(Telegram, LastWordsTest,
                         ::testing::Values(ExitCase{"held_back", false}, ExitCase{"outage", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The setup saved again while a message waits: the same Telegram bot and
// chat send it; a setup that names another bot or chat, or none, drops it
// and says so once in the window's log. Nothing goes to a chat the message
// was not meant for.
TEST_F(AccountsOutboxTest, SavingTheSetupAgainKeepsTheWaitingMessageForItsOwnBotAndChatOnly) {
    OpenWithBoris();
    const QString another = QStringLiteral("7012345679:AAF-anotherBotsTokenZ9x8C7v6B5n4M3");
    const QString newRecipient =
        QStringLiteral("Telegram: 1 сообщ. не отправлены — в настройке теперь другой бот или чат.");
    const QString noSetup =
        QStringLiteral("Telegram: 1 сообщ. не отправлены — Telegram больше не настроен.");
    struct SavedCase {
        const char* name;
        QString token;
        std::int64_t chat;
        bool outageBox;
        const QString* said;  // null: carried over
    };
    const std::vector<SavedCase> cases = {
        {"another box", Token(), Api().Options().playerChat, false, nullptr},
        {"another chat", Token(), Api().Options().strangerChat, true, &newRecipient},
        {"another bot", another, Api().Options().playerChat, true, &newRecipient},
        {"no setup", Token(), 0, true, &noSetup},
    };
    int sent = 0;
    for (const SavedCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpTelegram(Token(), Api().Options().playerChat);
        // A minute of the clock: the save comes long before it is over.
        Api().LimitNext(1, 60);
        ASSERT_TRUE(FailBoris([](const Outbox& out) { return out.Figures().limited == 1; }));
        ASSERT_EQ(Count(kBorisFailed), sent);
        const int saidBefore = c.said != nullptr ? LogCount(*c.said) : 0;

        SetUpTelegram(c.token, c.chat, c.outageBox);
        if (c.said == nullptr) {
            ++sent;
            ASSERT_TRUE(WaitUntil([&] { return Count(kBorisFailed) == sent; })) << AllText();
            ASSERT_TRUE(Quiet());
            EXPECT_EQ(window_->Telegram().Current()->Out()->Figures().sent, 1);
        } else {
            EXPECT_EQ(LogCount(*c.said), saidBefore + 1);
            const Notifier* now = window_->Telegram().Current();
            EXPECT_EQ(now == nullptr ? 0 : now->Out()->Figures().posted, 0);
        }
        EXPECT_EQ(Count(kBorisFailed), sent) << AllText();
    }
    for (const sim::SentMessage& message : Api().Messages()) {
        EXPECT_EQ(message.chatId, Api().Options().playerChat) << message.text;
    }
}

}  // namespace
}  // namespace kamora::test
