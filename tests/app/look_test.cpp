// Every menu and message box is readable in the window's own colours whatever
// the desktop's theme: the real widgets are drawn offscreen under a light and
// a dark application palette, and the contrast between each text and the
// ground it stands on is measured on the pixels (WCAG ratio, at least 4.5:1).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <functional>

#include "window_fixture.h"

namespace kamora::test {
namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb rgb) {
    return 0.2126 * Linear(qRed(rgb)) + 0.7152 * Linear(qGreen(rgb)) + 0.0722 * Linear(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ground is the commonest colour of the area; the text's colour is the
// pixel that stands out most from it (the inside of a glyph's stroke).
double TextContrast(const QImage& picture, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[picture.pixel(x, y) | 0xff000000u];
        }
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = std::max(best, Contrast(ground, it.key()));
    }
    return best;
}

// Shows a real message box from the window and hands it to `look` once it is
// up; whether one came up.
bool WithRealMessageBox(TForm1& form, const std::function<void(QMessageBox&)>& look) {
    SetMessageSink({});
    bool seen = false;
    QTimer::singleShot(200, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = true;
        look(*box);
        box->accept();
    });
    form.ShowMessage(QStringLiteral("Сначало введите логин и пароль."));
    return seen;
}

QPalette LightDesktop() {
    QPalette p(QColor(0xef, 0xef, 0xef), QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    return p;
}

QPalette DarkDesktop() {
    QPalette p(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    return p;
}

struct Theme {
    const char* name;
    QPalette (*palette)();
};

class Look : public WindowTest, public ::testing::WithParamInterface<Theme> {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        previous_ = QApplication::palette();
        QApplication::setPalette(GetParam().palette());
    }
    void TearDown() override {
        WindowTest::TearDown();
        QApplication::setPalette(previous_);
    }
    QPalette previous_;
};

TEST_P(Look, EveryTrayMenuItemIsReadable) {
    Open().show();
    QMenu& menu = form_->TrayMenu();
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    const QImage picture = menu.grab().toImage();
    menu.hide();

    int items = 0;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            continue;
        }
        ++items;
        // Disabled items ("Запустить цикл сейчас" before the start) too.
        EXPECT_GE(TextContrast(picture, menu.actionGeometry(action)), 4.5)
            << action->text().toStdString() << (action->isEnabled() ? "" : " (disabled)");
    }
    EXPECT_GE(items, 3);
}

TEST_P(Look, MessageBoxTextAndButtonAreReadable) {
    Open().show();
    double textContrast = 0;
    double buttonContrast = 0;
    const bool seen = WithRealMessageBox(*form_, [&](QMessageBox& box) {
        const QImage picture = box.grab().toImage();
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        textContrast =
            TextContrast(picture, QRect(label->mapTo(&box, QPoint(0, 0)), label->size()));
        QAbstractButton* ok = box.buttons().value(0);
        buttonContrast = TextContrast(
            picture, QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size()).adjusted(4, 4, -4, -4));
    });
    ASSERT_TRUE(seen) << "no message box came up";
    EXPECT_GE(textContrast, 4.5);
    EXPECT_GE(buttonContrast, 4.5);
}

// The labels of the window itself, on both pages: each against the ground it
// is drawn on in the window.
TEST_P(Look, EveryLabelOfTheWindowIsReadable) {
    Open().show();
    // The note only shows with auto sign-in ticked and nothing saved.
    form_->findChild<QCheckBox*>(QStringLiteral("AutoSignIn"))->click();
    form_->findChild<QCheckBox*>(QStringLiteral("sCheckBox28"))->click();
    const auto measure = [this](const char* name) {
        auto* label = form_->findChild<QLabel*>(QString::fromUtf8(name));
        EXPECT_NE(label, nullptr) << name;
        if (label == nullptr) {
            return;
        }
        EXPECT_TRUE(label->isVisible()) << name;
        EXPECT_FALSE(label->text().isEmpty()) << name;
        const QImage picture = form_->grab().toImage();
        EXPECT_GE(
            TextContrast(picture, QRect(label->mapTo(form_.get(), QPoint(0, 0)), label->size())),
            4.5)
            << name << ": " << label->text().toStdString();
    };
    for (const char* name : {"ЛогинВК", "sLabel94", "sLabel96", "AutoSignInNote"}) {
        measure(name);
    }
    form_->EnterRunningState();
    measure("TodayTotals");
    measure("StatusLabel");
}

// What the display itself shows, not what the widget draws into a picture of
// its own: the screen's pixels where the box stands. On an X server without
// a compositor, a box drawn into a window the server cannot show reads black
// there while its own grab reads right. Only on a real display (the xcb or
// windows platform, as the on-screen test entries run it).
class OnScreen : public WindowTest {
  protected:
    void SetUp() override {
        const QString platform = QGuiApplication::platformName();
        if (platform != u"xcb" && platform != u"windows") {
            GTEST_SKIP() << "no display to read back (" << platform.toStdString() << ")";
        }
        WindowTest::SetUp();
    }
};

TEST_F(OnScreen, AMessageBoxAndATooltipAreReadableOnTheScreenItself) {
    Open().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    double boxText = 0;
    const bool seen = WithRealMessageBox(*form_, [&](QMessageBox& box) {
        if (QTest::qWaitForWindowExposed(&box)) {
            QTest::qWait(300);  // painted and flushed to the server
            auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const QRect area(label->mapToGlobal(QPoint(0, 0)), label->size());
            const QImage screen =
                box.screen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .toImage();
            boxText = TextContrast(screen, screen.rect());
        }
    });
    ASSERT_TRUE(seen) << "no message box came up";
    EXPECT_GE(boxText, 4.5) << "the box's text is not on the screen";

    auto* box = form_->findChild<QCheckBox*>(QStringLiteral("AutoSignIn"));
    const QPoint at = box->mapToGlobal(box->rect().center());
    QToolTip::showText(at, box->toolTip(), box);
    QWidget* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible()) {
                tip = top;
            }
        }
        return tip != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
    QTest::qWait(300);
    const QRect area(tip->mapToGlobal(QPoint(0, 0)), tip->size());
    const QImage screen =
        tip->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const double tipText = TextContrast(screen, screen.rect().adjusted(2, 2, -2, -2));
    QToolTip::hideText();
    EXPECT_GE(tipText, 4.5) << "the tooltip's text is not on the screen";
}

INSTANTIATE_TEST_SUITE_P(Desktops, Look,
                         ::testing::Values(Theme{"Light", &LightDesktop},
                                           Theme{"Dark", &DarkDesktop}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kamora::test
