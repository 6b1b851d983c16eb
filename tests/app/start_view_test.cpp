// The window as a returning user finds it: today's log lines and totals from
// before the restart, the focus in the login field, Enter signing in.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTest>

#include "common/cp1251.h"
#include "store/today_totals.h"
#include "support/file_bytes.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

// Each test puts a log folder on disk first and only then calls Open, because the window is
// expected to take its list and totals from what it finds at start. After that the tests log
// through the bot and move the fixture's clock, and read the result back from the labels, the
// combo box and the tray tip. The last test leaves the files aside and drives focus and key
// presses instead.
class StartView : public WindowTest {
  protected:
    // Today is 5 January 2011 on the fixture's clock.
    void WriteDayLog(const QString& date, const QString& lines) {
        // The path is relative, so the folder lands in the current directory. A failed ASSERT
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QDir().mkpath(QStringLiteral("log")));
        WriteBytes(QStringLiteral("log/log%1.txt").arg(date), ToCp1251(lines));
    }
    QString StatusText() const { return Find<QLabel>("StatusLabel")->text(); }
    QString TodayText() const { return Find<QLabel>("TodayTotals")->text(); }
};

// Of 25 lines, numbers 6 to 25 are the last twenty, so the list begins at 9:06:00. Yesterday's
// line must not appear among them.
TEST_F(StartView, LogListShowsTheLastTwentyLinesOfTodaysFile) {
    QString lines;
    for (int i = 1; i <= 25; ++i) {
        lines += QStringLiteral("9:%1:00:\tстрока %2\r\n").arg(i, 2, 10, QChar(u'0')).arg(i);
    }
    WriteDayLog(QStringLiteral("2011-01-05"), lines);
    WriteDayLog(QStringLiteral("2011-01-04"), QStringLiteral("23:59:59:\tвчера\r\n"));
    Open();

    auto* list = Find<QComboBox>("sComboBox2");
    ASSERT_EQ(list->count(), 20);
    // The tab after the time in the file is shown as a space.
    EXPECT_EQ(list->itemText(0), "9:06:00: строка 6");
    EXPECT_EQ(list->currentText(), "9:25:00: строка 25");
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("9:25:00: строка 25"));

    bot_->WriteLog(QStringLiteral("новая"));
    EXPECT_EQ(list->count(), 20);
    EXPECT_EQ(list->itemText(0), "9:07:00: строка 7");
    EXPECT_EQ(list->currentText(), "12:00:00: новая");
}

TEST_F(StartView, NoFileForTodayLeavesTheListEmpty) {
    WriteDayLog(QStringLiteral("2011-01-04"), QStringLiteral("23:59:59:\tвчера\r\n"));
    Open();
    EXPECT_EQ(Find<QComboBox>("sComboBox2")->count(), 0);
    EXPECT_TRUE(TodayText().contains("ходки:\u00a00"));
}

TEST_F(StartView, TodaysTotalsSurviveARestartAndCountOnUntilMidnight) {
    WriteDayLog(QStringLiteral("2011-01-05"),
                QStringLiteral("5:00:01:\tВыполнили задание на зоне.\r\n"
                               "5:00:02:\tВыполнили задание на зоне.\r\n"
                               "5:00:03:\tПотратили энергии на ходки: 8.\r\n"
                               "5:00:04:\tНаехали на случайного друга.\r\n"
                               "5:00:05:\tСобрали папиросы(6).\r\n"
                               "5:00:06:\tСобрали прибыль.\r\n"
                               "5:00:07:\tСобрали подогревы.\r\n"
                               "5:00:08:\tПрокачали бицуху друзьям(3 из 4).\r\n"
                               "5:00:09:\tСервер не доступен!\r\n"));
    Open().show();

    const QString expected = QStringLiteral(
        "Сегодня — ходки: 2, энергия: 8, наезды: 1, папиросы: 6, прибыль: 1, подогревы: 1, "
        "голоса: 3.");
    // Each name keeps its figure on its line.
    EXPECT_EQ(QString(TodayText()).replace(QChar(0xa0), u' '), expected);
    EXPECT_TRUE(TodayText().contains(QStringLiteral("прибыль:\u00a01")))
        << TodayText().toStdString();
    EXPECT_TRUE(StatusText().endsWith("ходок: 2")) << StatusText().toStdString();
    EXPECT_EQ(Find<QLabel>("StatusLabel")->toolTip(), TodayText());
    const QString tip = form_->TrayIcon().toolTip();
    EXPECT_TRUE(tip.contains("Сегодня: ходки 2, энергия 8, наезды 1")) << tip.toStdString();

    // The bot's results count at once.
    bot_->WriteLog(QStringLiteral("Выполнили задание на зоне."));
    bot_->WriteLog(QStringLiteral("Собрали папиросы(4)."));
    EXPECT_TRUE(QString(TodayText())
                    .replace(QChar(0xa0), u' ')
                    .startsWith("Сегодня — ходки: 3, энергия: 8, наезды: 1, папиросы: 10"))
        << TodayText().toStdString();
    EXPECT_TRUE(StatusText().endsWith("ходок: 3"));

    // A new day starts from nothing.
    clock_.Advance(12 * 3600 * 1000);
    bot_->WriteLog(QStringLiteral("Собрали прибыль."));
    EXPECT_TRUE(
        QString(TodayText())
            .replace(QChar(0xa0), u' ')
            .startsWith("Сегодня — ходки: 0, энергия: 0, наезды: 0, папиросы: 0, прибыль: 1"))
        << TodayText().toStdString();
}

TEST_F(StartView, LoginFieldHasTheFocusAndEnterInThePasswordSignsIn) {
    Open().show();
    QApplication::setActiveWindow(form_.get());
    // Qt reports a focus widget only for the active window, so the check has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>("sEdit1"));

    // An empty form: the button's answer shows that it was pressed.
    auto* password = Find<QLineEdit>("sEdit4");
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Return);
    // ASSERT, since the next line indexes the first message.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "Сначало введите логин и пароль.");

    QTest::keyClick(Find<QLineEdit>("sEdit1"), Qt::Key_Return);
    EXPECT_EQ(messages_.size(), 1u) << "Enter in the login field is not the button";
}

}  // namespace
}  // namespace kamora::test
