// What the window tells a player at a glance: repeated log lines counted in
// one entry, whole lines as tooltips, the account in the caption and the tray
// tooltip, where the focus starts, auto sign-in without saved credentials,
// and the tray icon's state. The real window on a real bot, no network.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include "app/log_list.h"
#include "common/cp1251.h"
#include "store/day_log.h"
#include "support/file_bytes.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

const QString kNoInternet = QStringLiteral("Нет доступа к интернету!");

QStringList Entries(const QComboBox& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts << list.itemText(i);
    }
    return texts;
}

TEST_F(WindowTest, RepeatedLinesAreOneEntryWithTheirCountAndLastTimeWhileTheFileKeepsEach) {
    Open();
    auto* list = Find<QComboBox>("sComboBox2");
    bot_->WriteLog(QStringLiteral("Собрали прибыль."));
    for (int i = 0; i < 1151; ++i) {
        clock_.Advance(1000);
        bot_->WriteLog(kNoInternet);
    }
    EXPECT_EQ(Entries(*list), QStringList({"12:00:00: Собрали прибыль.",
                                           "12:19:11: " + kNoInternet + "\u00a0(×1151)"}));
    EXPECT_EQ(list->currentIndex(), 1);
    const QString tip = list->itemData(1, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("Повторов: 1151, с 12:00:01 по 12:19:11.")) << tip.toStdString();
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains(kNoInternet + "\u00a0(×1151)"))
        << form_->TrayIcon().toolTip().toStdString();

    // Another text in between starts a new entry; the same text after it too.
    bot_->WriteLog(QStringLiteral("Сервер не доступен!"));
    bot_->WriteLog(kNoInternet);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(LogListCount(*list, 3), 1);
    EXPECT_EQ(list->itemText(3), "12:19:11: " + kNoInternet);

    const QList<DayLogLine> file = ReadDayLog(DayLogPath(QStringLiteral("log"), QDate(2011, 1, 5)));
    EXPECT_EQ(file.size(), 1 + 1151 + 2) << "the file keeps every line";

    // A restart reads the day's file the same way.
    form_.reset();
    bot_.reset();
    Open();
    list = Find<QComboBox>("sComboBox2");
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(1), "12:19:11: " + kNoInternet + "\u00a0(×1151)");
}

TEST_F(WindowTest, EveryEntryHasTheWholeLineAsItsTooltip) {
    Open().EnterRunningState();
    form_->show();
    const QString longLine = QStringLiteral(
        "Сервер 127.0.0.1 перенаправил запрос с защищённого соединения (https) на незащищённое "
        "(http). Запрос отменён: без шифрования бот данные не отправляет и повторять запрос не "
        "будет.");
    bot_->WriteLog(longLine);
    bot_->WriteLog(QStringLiteral("Собрали прибыль."));
    auto* list = Find<QComboBox>("sComboBox2");
    EXPECT_EQ(list->itemData(0, Qt::ToolTipRole).toString(), "12:00:00: " + longLine);
    // The closed list shows the newest entry: its tooltip is that line.
    EXPECT_EQ(list->toolTip(), "12:00:00: Собрали прибыль.");
    EXPECT_LT(list->width(), list->fontMetrics().horizontalAdvance(longLine))
        << "the line would fit without a tooltip";
}

struct FocusCase {
    const char* name;
    QByteArray options;
    const char* focused;
};

class StartFocus : public WindowTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(StartFocus, GoesToTheFirstFieldLeftToType) {
    WriteOptions(GetParam().options);
    Open().show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(GetParam().focused));
    // Typing goes where the focus is, and a saved login stays whole.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    if (GetParam().focused == QByteArray("sEdit4")) {
        EXPECT_EQ(Find<QLineEdit>("sEdit1")->text(), "vasya@mail.ru");
        EXPECT_EQ(Find<QLineEdit>("sEdit4")->text(), "abc");
    }
}

INSTANTIATE_TEST_SUITE_P(Saved, StartFocus,
                         ::testing::Values(FocusCase{"NoLogin", "", "sEdit1"},
                                           FocusCase{"Login", "[user]\r\nlogin=vasya@mail.ru\r\n",
                                                     "sEdit4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TheSavedAccountIsInTheCaptionAndTheTooltipsFirstLine) {
    WriteOptions("[user]\r\nlogin=vasya@mail.ru\r\n");
    Open();
    const QString brand = config_.Brand;
    EXPECT_EQ(form_->windowTitle(), " Kamora@" + brand + " (vasya@mail.ru) v1.1.3");
    EXPECT_EQ(form_->TrayIcon().toolTip().section(u'\n', 0, 0), "vasya@mail.ru");
    // The typed login becomes the caption's once the bot runs with it.
    Find<QLineEdit>("sEdit1")->setText(QStringLiteral("petya@mail.ru"));
    Q_EMIT bot_->Started();
    EXPECT_EQ(form_->windowTitle(), " Kamora@" + brand + " (petya@mail.ru) v1.1.3");
    EXPECT_TRUE(form_->TrayIcon().toolTip().startsWith("petya@mail.ru\n"));
}

// Auto sign-in needs the saved login and password; the page and the tray say
// when there are none.
TEST_F(WindowTest, AutoSignInWithoutSavedCredentialsIsExplainedAndTicksSavingAlong) {
    Open().show();
    auto* autoSignIn = Find<QCheckBox>("AutoSignIn");
    auto* save = Find<QCheckBox>("sCheckBox28");
    auto* note = Find<QLabel>("AutoSignInNote");
    EXPECT_FALSE(note->isVisible());

    autoSignIn->click();
    EXPECT_TRUE(save->isChecked()) << "saving is ticked along";
    EXPECT_EQ(Stored("Options", "sCheckBox28"), "1");
    EXPECT_EQ(Stored("Options", "AutoSignIn"), "1");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("нет сохранённых логина и пароля"))
        << note->text().toStdString();
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains(note->text()));

    save->click();
    EXPECT_TRUE(note->text().contains("только с отмеченным «Сохранить логин и пароль»"))
        << note->text().toStdString();
    autoSignIn->click();
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(form_->TrayIcon().toolTip().contains("Автоматический вход"));

    // A restart with the box ticked and nothing saved says so from the start.
    WriteOptions("[user]\r\nlogin=vasya@mail.ru\r\n[Options]\r\nAutoSignIn=1\r\nsCheckBox28=1\r\n");
    form_.reset();
    bot_.reset();
    Open().show();
    EXPECT_TRUE(Find<QLabel>("AutoSignInNote")->isVisible());
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("нет сохранённых логина и пароля"));
    EXPECT_TRUE(messages_.empty());
}

// The icon's lower right corner carries the state.
QRgb Corner(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().pixel(12, 12);
}
bool Red(QRgb c) {
    return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80;
}
bool Grey(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) > 0 && (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(WindowTest, TheTrayIconShowsTheBotsStateAndTheTooltipSinceWhen) {
    Open();
    QSystemTrayIcon& tray = form_->TrayIcon();
    EXPECT_EQ(form_->Health(), BotHealth::SignedOut);
    EXPECT_TRUE(Grey(tray.icon())) << "signed out: greyed";
    EXPECT_TRUE(tray.toolTip().contains("Вход не выполнен с 12:00:00"))
        << tray.toolTip().toStdString();

    // The bot runs and a cycle went through.
    Q_EMIT bot_->Started();
    clock_.Advance(5000);
    Q_EMIT bot_->CycleFinished();
    EXPECT_EQ(form_->Health(), BotHealth::Working);
    EXPECT_FALSE(Grey(tray.icon()));
    EXPECT_FALSE(Red(Corner(tray.icon())));
    EXPECT_TRUE(tray.toolTip().contains("Работает без сбоев с 12:00:05"));

    // An outage between two cycles shows at its first failed request.
    clock_.Advance(60 * 1000);
    bot_->WriteLog(kNoInternet);
    EXPECT_EQ(form_->Health(), BotHealth::Failing);
    EXPECT_TRUE(Red(Corner(tray.icon()))) << std::hex << Corner(tray.icon());
    EXPECT_TRUE(tray.toolTip().contains("Запросы не проходят с 12:01:05"));
    clock_.Advance(60 * 1000);
    bot_->WriteLog(QStringLiteral("Не удалось собрать прибыль, попробуем в следующем цикле."));
    Q_EMIT bot_->CycleFinished();
    EXPECT_EQ(form_->Health(), BotHealth::Failing) << "a cycle with failures is no good cycle";
    EXPECT_TRUE(tray.toolTip().contains("Запросы не проходят с 12:01:05")) << "since the first";

    clock_.Advance(60 * 1000);
    bot_->WriteLog(QStringLiteral("Собрали прибыль."));
    Q_EMIT bot_->CycleFinished();
    EXPECT_EQ(form_->Health(), BotHealth::Working);
    EXPECT_FALSE(Red(Corner(tray.icon())));
    EXPECT_TRUE(tray.toolTip().contains("Работает без сбоев с 12:03:05"));
}

TEST_F(WindowTest, TheEnergyShowsOnlyOnceTheGameHasToldIt) {
    Open();
    bot_->Timer2Timer();  // the energy timer ticks from the start
    EXPECT_FALSE(form_->TrayIcon().toolTip().contains("Энергия")) << "before the sign-in";
    // A start whose game requests failed: the figure is still the timer's.
    bot_->WriteLog(QStringLiteral("Игровой сервер не доступен!"));
    Q_EMIT bot_->Started();
    EXPECT_FALSE(form_->TrayIcon().toolTip().contains("Энергия"))
        << form_->TrayIcon().toolTip().toStdString();
    Q_EMIT bot_->CycleFinished();
    EXPECT_FALSE(form_->TrayIcon().toolTip().contains("Энергия"));
    bot_->State().Energy = 7;  // the good cycle read it
    Q_EMIT bot_->CycleFinished();
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("Энергия: 7"))
        << form_->TrayIcon().toolTip().toStdString();
}

}  // namespace
}  // namespace kamora::test
