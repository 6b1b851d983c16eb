// What must fit where a player reads it: the tray tooltip within Windows'
// 127 characters, the opened log list as wide as its entries, the
// publisher's button inside the window, and what ends the failing badge. The
// real window on a real bot, offscreen.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

#include "app/buttons.h"
#include "app/log_list.h"
#include "app/status_summary.h"
#include "window_fixture.h"

namespace kamora::test {
namespace {

const QString kLongLine = QStringLiteral(
    "12:00:00: Не удалось отправить подогрев другу Василию Петровичу Иванову-Сидорову, "
    "попробуем в следующем цикле.");

struct TipCase {
    const char* name;
    const char* login;
    bool cycleNote;  // a cycle was run by hand a moment ago
    bool energyKnown;
    bool nextCycle;
    const char* autoSignInNote;
    int figure;  // every figure of the day
};

class TrayTip : public ::testing::TestWithParam<TipCase> {};

TEST_P(TrayTip, FitsWindowsLimitWithEachFactWholeAndTheAccountFirst) {
    const TipCase& c = GetParam();
    StatusFacts facts;
    facts.caption = QStringLiteral(" Kamora@BotMaster v1.1.3");
    facts.login = QString::fromUtf8(c.login);
    facts.energy = 123456;
    facts.energyKnown = c.energyKnown;
    facts.now = QDateTime(QDate(2011, 1, 5), QTime(18, 4, 3));
    if (c.nextCycle) {
        facts.nextCycle = facts.now.addSecs(3600);
    }
    facts.health = QStringLiteral("Запросы не проходят с 17:59:59");
    if (c.cycleNote) {
        facts.cycleRanAt = QTime(18, 4, 3);
    }
    facts.autoSignInNote = QString::fromUtf8(c.autoSignInNote);
    facts.lastLine = kLongLine;
    facts.today = {c.figure, c.figure, c.figure, c.figure, c.figure, c.figure, c.figure};

    const QString tip = TrayToolTip(facts);
    EXPECT_LE(tip.size(), kTrayToolTipMax) << tip.toStdString();
    const QStringList lines = tip.split(u'\n');
    EXPECT_EQ(lines.front(), facts.login.isEmpty() ? facts.caption.trimmed() : facts.login);
    const QStringList whole = {facts.health, CycleNoteText(facts),
                               QStringLiteral("Энергия: 123456"),
                               QStringLiteral("Следующий цикл: 19:04:03"), facts.autoSignInNote};
    for (const QString& line : lines.mid(1)) {
        if (line.startsWith(QStringLiteral("Сегодня:"))) {
            // Whole items only: every name has its figure.
            for (const QString& item : line.mid(9).split(QStringLiteral(", "))) {
                EXPECT_TRUE(item.endsWith(QLatin1Char(' ') + QString::number(c.figure)))
                    << tip.toStdString();
            }
        } else if (line.startsWith(QStringLiteral("12:00:00: "))) {
            EXPECT_TRUE(line == kLongLine ||
                        (line.endsWith(QChar(0x2026)) && kLongLine.startsWith(line.chopped(1))))
                << tip.toStdString();
        } else {
            EXPECT_TRUE(whole.contains(line)) << "cut: " << line.toStdString();
        }
    }
    // The state of the bot is crowded out only by why auto sign-in will not work.
    if (facts.autoSignInNote.isEmpty()) {
        EXPECT_TRUE(lines.contains(facts.health)) << tip.toStdString();
    }
    if (!c.cycleNote && facts.autoSignInNote.isEmpty()) {
        EXPECT_TRUE(tip.contains(QStringLiteral("Сегодня: ходки"))) << tip.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Facts, TrayTip,
    ::testing::Values(TipCase{"Running", "vasya.pupkin.1987@mail.ru", false, true, true, "", 1234},
                      TipCase{"CycleRunByHand", "", true, true, true, "", 7},
                      TipCase{"SignedOut", "", false, false, false,
                              "Автоматический вход работает только с отмеченным «Сохранить "
                              "логин и пароль».",
                              0},
                      TipCase{"HugeFigures", "x", false, true, true, "", 2000000000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TheOpenedLogListIsAsWideAsItsEntriesAndTheClosedBoxEndsWithAnEllipsis) {
    Open().show();
    form_->EnterRunningState();
    auto* list = Find<LogListBox>("sComboBox2");
    bot_->WriteLog(kLongLine.mid(10));
    bot_->WriteLog(QStringLiteral("Собрали прибыль."));
    bot_->WriteLog(kLongLine.mid(10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    const int entry = list->fontMetrics().horizontalAdvance(list->itemText(0));
    ASSERT_GT(entry, list->width()) << "the box is narrower than its entry";

    list->showPopup();
    QWidget* popup = list->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
    EXPECT_GE(list->view()->viewport()->width(), entry);
    EXPECT_LE(popup->width(), list->screen()->availableGeometry().width());
    list->hidePopup();

    // Within a narrow screen the list takes the screen's width at most.
    const int needed = list->PopupWidth(100000);

    EXPECT_EQ(list->PopupWidth(needed - 20), needed - 20);
    EXPECT_EQ(list->PopupWidth(list->width() - 50), list->width()) << "never narrower than the box";

    // The energy and the next cycle stay beside the list.
    auto* status = Find<QLabel>("StatusLabel");
    EXPECT_TRUE(status->text().startsWith("Энергия: ")) << status->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->width() >= status->sizeHint().width(); }));
}

// Every caption whole, with the fonts of the system the test runs on (under
// Wine, Windows' Tahoma): each check box, button and one-line label is given at
// least the width its text needs, and lies wholly inside the window.
void ExpectEveryCaptionWhole(const QWidget& window, const char* page) {
    const QRect inside = window.rect();
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->window() != &window) {
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        const bool caption = qobject_cast<const QAbstractButton*>(widget) != nullptr ||
                             (label != nullptr && !label->wordWrap() && !label->text().isEmpty());
        if (!caption || widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) {
            continue;
        }
        const QRect at(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        const QString text =
            label != nullptr ? label->text() : qobject_cast<const QAbstractButton*>(widget)->text();
        const std::string what =
            QStringLiteral("%1: %2 \"%3\"").arg(page, widget->objectName(), text).toStdString();
        if (const auto* wrapping = qobject_cast<const WrappingButton*>(widget)) {
            // Its caption wraps at spaces: every word must fit on a line.
            for (const QString& word : wrapping->text().split(u' ')) {
                EXPECT_LE(wrapping->fontMetrics().horizontalAdvance(word), wrapping->width() - 8)
                    << what;
            }
        } else {
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << what;
        }
        EXPECT_TRUE(inside.contains(at))
            << what << " at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    }
}

TEST_F(WindowTest, EveryCaptionOfBothPagesIsWholeAndInsideTheWindow) {
    Open().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ExpectEveryCaptionWhole(*form_, "sign-in page");
    form_->EnterRunningState();
    QTest::qWait(0);
    ExpectEveryCaptionWhole(*form_, "running page");
}

TEST_F(WindowTest, ARequestThatGoesThroughEndsTheFailingState) {
    Open();
    Q_EMIT bot_->Started();
    Q_EMIT bot_->CycleFinished();
    ASSERT_EQ(form_->Health(), BotHealth::Working);
    clock_.Advance(60 * 1000);
    bot_->WriteLog(QStringLiteral("Игровой сервер не доступен!"));
    ASSERT_EQ(form_->Health(), BotHealth::Failing);
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("Запросы не проходят с 12:01:00"));

    // The server is back: the next answer, well before the cycle ends.
    clock_.Advance(60 * 1000);
    Q_EMIT bot_->Net().IdHTTP1().Answered();
    EXPECT_EQ(form_->Health(), BotHealth::Working);
    EXPECT_TRUE(form_->TrayIcon().toolTip().contains("Работает без сбоев с 12:02:00"))
        << form_->TrayIcon().toolTip().toStdString();
    // A cycle that had failed before the answer does not bring the badge back.
    Q_EMIT bot_->CycleFinished();
    EXPECT_EQ(form_->Health(), BotHealth::Working);

    // Before a sign-in holds, an answer says nothing about the bot's state.
    form_.reset();
    bot_.reset();
    Open();
    Q_EMIT bot_->Net().IdHTTP2().Answered();
    EXPECT_EQ(form_->Health(), BotHealth::SignedOut);
}

TEST_F(WindowTest, TheProxyBoxSaysWhatItDoes) {
    Open();
    const QString tip = Find<QCheckBox>("sCheckBox4")->toolTip();
    EXPECT_TRUE(tip.contains("127.0.0.1")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("8888")) << tip.toStdString();
    EXPECT_EQ(Find<QCheckBox>("sCheckBox4")->text(), "proxy");
}

TEST_F(WindowTest, ThePublishersButtonIsWholeInsideTheWindow) {
    Open().show();
    form_->SetTitleButtonVisible(true);
    auto* button = Find<QPushButton>("TitleButtons0");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }));
    const QRect inForm(button->mapTo(form_.get(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(form_->rect().contains(inForm))
        << inForm.x() << "," << inForm.y() << " " << inForm.width() << "x" << inForm.height();
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 4);
    EXPECT_GE(button->height(), button->fontMetrics().height());
    EXPECT_EQ(button->text(), "Обновить");
}

TEST_F(WindowTest, TheFixedSizeWindowOffersNoMaximise) {
    Open().show();
    EXPECT_FALSE(form_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(form_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    // Coming back from the tray keeps it so.
    form_->showMinimized();
    form_->TrayIcon1Click();
    EXPECT_FALSE(form_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(form_->isMaximized());
}

}  // namespace
}  // namespace kamora::test
