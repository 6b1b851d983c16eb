// What the bot reports through the window: the log list, the running state,
// the vote gauge, messages, the download button and the status at a glance.
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

#include "app/status_summary.h"
#include "common/day_time.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

// Drives the window from the bot's side, by log lines, signals, timer ticks and direct calls, and
// reads the result from the controls, the tray icon and its menu. Before the bot emits Started,
// the energy figure and the menu's cycle command are held back, so several tests emit that signal
// themselves in place of a real start. Messages end up in messages_ and links in a catcher object,
// so neither a dialog nor a browser opens.
TEST_F(WindowTest, LogListKeepsTheLastTwentyLinesWithTheNewestSelected) {
    Open();
    auto* list = Find<QComboBox>("sComboBox2");
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentIndex(), -1);
    for (int i = 1; i <= 21; ++i) {
        bot_->WriteLog(QStringLiteral("строка %1").arg(i));
    }
    ASSERT_EQ(list->count(), 20);
    EXPECT_EQ(list->itemText(0), "12:00:00: строка 2");
    EXPECT_EQ(list->currentIndex(), 19);
    EXPECT_EQ(list->currentText(), "12:00:00: строка 21");
}

TEST_F(WindowTest, PickingAnOlderLogLineSelectsTheNewestAgain) {
    Open().EnterRunningState();
    form_->show();
    for (int i = 1; i <= 3; ++i) {
        bot_->WriteLog(QStringLiteral("строка %1").arg(i));
    }
    auto* list = Find<QComboBox>("sComboBox2");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);  // the user picks line 2
    // The Up key moves the selection from index 2 to 1, and the window puts it back on the newest
    // line.
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(list->count(), 3);
}

TEST_F(WindowTest, RunningStateShowsOnlyTheGameSettingsAndTheStatusBar) {
    Open().show();
    form_->EnterRunningState();
    auto* pages = Find<QTabWidget>("sPageControl1");
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_EQ(pages->currentWidget()->objectName(), "sTabSheet2");
    EXPECT_TRUE(Find<QWidget>("sStatusBar1")->isVisible());
    EXPECT_EQ(Find<QWidget>("sStatusBar1")->height(), 22);
    // The status bar has to fit into the fixed size; showing it must not make the window grow.
    EXPECT_EQ(form_->size(), QSize(446, 290));
}

TEST_F(WindowTest, VoteGaugeFollowsTheBot) {
    Open().EnterRunningState();
    auto* gauge = Find<QProgressBar>("sGauge1");
    form_->ShowVoteGauge(3);
    // isVisibleTo answers as if the form were on screen, so this test needs no show().
    EXPECT_TRUE(gauge->isVisibleTo(form_.get()));
    EXPECT_EQ(gauge->maximum(), 3);
    EXPECT_EQ(gauge->value(), 0);
    form_->SetVoteProgress(2);
    // 2 of 3 is 66.67 percent, and QProgressBar cuts the fraction off.
    EXPECT_EQ(gauge->text(), "66%");
    form_->HideVoteGauge();
    EXPECT_FALSE(gauge->isVisibleTo(form_.get()));

    form_->ShowVoteGauge(0);  // no friends: a still gauge, not a busy bar
    // Qt draws a progress bar whose minimum and maximum are both 0 as a moving busy indicator, so
    // the maximum must stay above 0 even for no votes.
    EXPECT_GT(gauge->maximum(), 0);
}

TEST_F(WindowTest, PresentAndCityListsFromCode) {
    Open();
    form_->SetPresentIndex(2);
    EXPECT_EQ(form_->PresentIndex(), 2);
    // An index past the end clears the selection instead of keeping the previous choice of 2.
    form_->SetPresentIndex(9);
    EXPECT_EQ(form_->PresentIndex(), -1);

    form_->SetCityNames({"Москва", "Питер"});
    // A QComboBox selects its first item when it is filled from empty, so the window has to undo
    // that; otherwise "Москва" would look like the user's choice.
    EXPECT_EQ(form_->CurrentCityText(), "");
    form_->SelectCity(1);
    EXPECT_EQ(form_->CurrentCityText(), "Питер");
    form_->SelectCity(2);
    EXPECT_EQ(form_->CurrentCityText(), "");
    form_->SetCityNames({});
    EXPECT_EQ(Find<QComboBox>("sComboBox4")->count(), 0);
}

TEST_F(WindowTest, SignInFormThroughTheFrontEnd) {
    Open();
    form_->SetLoginText("user");
    form_->SetPasswordText("pw");
    EXPECT_EQ(form_->LoginText(), "user");
    EXPECT_EQ(form_->PasswordText(), "pw");
    EXPECT_FALSE(form_->SaveCredentialsChecked());
    form_->SetChecked("sCheckBox28", true);
    EXPECT_TRUE(form_->SaveCredentialsChecked());
}

TEST_F(WindowTest, MessagesGoToTheMessageDisplay) {
    Open();
    form_->ShowMessage("Сначала введите логин и пароль.");
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].kind, MessageKind::Information);
    EXPECT_EQ(messages_[0].text, "Сначала введите логин и пароль.");
}

// Receives the URLs that QDesktopServices would open in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public Q_SLOTS:
    // QDesktopServices calls this slot by the name given to setUrlHandler. Renaming it would still
    // compile, but the links would no longer arrive here.
    void open(const QUrl& url) { urls << url; }
};

TEST_F(WindowTest, TitleButtonOpensTheDownloadPageOnAnyMouseButton) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    Open().show();
    auto* button = Find<QPushButton>("TitleButtons0");
    form_->SetTitleButtonVisible(true);
    EXPECT_TRUE(button->isVisible());

    QTest::mousePress(button, Qt::RightButton);
    QTest::mouseRelease(button, Qt::RightButton);
    // Both handlers are removed ahead of the ASSERT, because a failing ASSERT leaves the test at
    // once and would skip them. The single URL expected means that press and release together open
    // the page once.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], bot_->DownloadPageUrl());

    form_->SetTitleButtonVisible(false);
    EXPECT_FALSE(button->isVisible());
}

TEST_F(WindowTest, StatusBarAndTrayTooltipShowEnergyNextCycleAndLastLine) {
    Open().EnterRunningState();
    auto* status = Find<QLabel>("StatusLabel");
    // Until the start sequence has asked the game, the energy timer's
    // figure is made up.
    bot_->Timer2Timer();
    EXPECT_TRUE(status->text().contains("Энергия: —")) << status->text().toStdString();
    EXPECT_FALSE(form_->TrayIcon().toolTip().contains("Энергия")) << "before the game told it";
    // Sets aside whatever the tick above did to the figure, so that the two ticks after Started
    // count from 0 to 2.
    bot_->State().Energy = 0;
    Q_EMIT bot_->Started();
    EXPECT_TRUE(status->text().contains("Энергия: 0"));
    EXPECT_TRUE(status->text().contains("—"));  // no cycle planned yet

    bot_->Timer2Timer();
    bot_->Timer2Timer();
    EXPECT_TRUE(status->text().contains("Энергия: 2"));
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("Энергия: 2"));

    bot_->Timer1().SetEnabled(true);
    bot_->WriteLog("Собрали прибыль.");
    // Taken from the timer itself, so the test does not depend on the length of the interval.
    const QString next = TimeText(bot_->Timer1().NextTickAt().time());
    EXPECT_TRUE(status->text().contains(next)) << status->text().toStdString();
    const QString tip = form_->TrayIcon().toolTip();
    EXPECT_TRUE(tip.startsWith("Kamora@")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Следующий цикл: " + next)) << tip.toStdString();
    EXPECT_TRUE(tip.contains("\n12:00:00: Собрали прибыль.")) << tip.toStdString();
    EXPECT_LE(tip.size(), kTrayToolTipMax);
}

TEST_F(WindowTest, TrayMenuOffersShowRunCycleStartOptionsAndExit) {
    Open();
    QStringList texts;
    // Separators are left out of the texts but still count in actions(), so the indexes 0 and 1
    // used in these tests hold only while no separator stands above those entries.
    for (QAction* action : form_->TrayMenu().actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    EXPECT_EQ(texts,
              QStringList({"Показать", "Запустить цикл сейчас", "Входить автоматически при запуске",
                           "Запускать при входе в систему", "Сохранить логин и пароль", "Выход"}));
    EXPECT_EQ(form_->TrayIcon().contextMenu(), &form_->TrayMenu());
    // A cycle before the bot has started would play without launch parameters.
    EXPECT_FALSE(form_->TrayMenu().actions()[1]->isEnabled());
    Q_EMIT bot_->Started();
    EXPECT_TRUE(form_->TrayMenu().actions()[1]->isEnabled());
}

TEST_F(WindowTest, ShowFromTheTrayMenuRestoresAMinimisedWindow) {
    Open().show();
    form_->showMinimized();
    form_->TrayMenu().actions()[0]->trigger();
    // The window system may restore the window with a delay, so the state is waited for and not
    // read at once.
    EXPECT_TRUE(WaitFor([&] { return form_->isVisible() && !form_->isMinimized(); }));
}

TEST_F(WindowTest, WithoutASystemTrayMinimisingKeepsTheWindow) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        GTEST_SKIP() << "this display has a system tray; the tray tests cover it";
    }
    Open().show();
    form_->showMinimized();
    QCoreApplication::processEvents();
    // With no tray icon to bring it back, a window that hid itself on minimising would be out of
    // the user's reach.
    EXPECT_TRUE(form_->isMinimized());
    EXPECT_TRUE(form_->isVisible());
}

}  // namespace
}  // namespace kamora::test

#include "front_end_test.moc"
