// The tray icon, its menu, hiding to the tray and coming back.
#include <QCheckBox>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/garnet_look.h"
#include "app/unit1.h"
#include "bot/bot.h"

namespace kamora {

namespace {

constexpr int kNotificationMs = 15000;

}  // namespace

void TForm1::CreateTrayIcon() {
    TrayIcon1 = new QSystemTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));

    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("TrayMenu"));
    // The desktop's palette must not show through: on a light theme the
    // window's light text would stand on a light menu.
    trayMenu_->setPalette(GarnetPalette());
    trayMenu_->addAction(QStringLiteral("Показать"), this, [this] { RestoreFromTray(); });
    runCycleAction_ = trayMenu_->addAction(QStringLiteral("Запустить цикл сейчас"), this,
                                           [this] { Guarded([this] { RunCycleNow(); }); });
    // A cycle needs the launch parameters and the loaded friends and cities.
    runCycleAction_->setEnabled(false);
    trayMenu_->addSeparator();
    // The sign-in page is gone once the bot runs; the start options and
    // keeping the login and password stay within reach here.
    for (QCheckBox* box : {autoSignInBox_, autoStartBox_, sCheckBox28}) {
        QAction* action = trayMenu_->addAction(box->text());
        action->setObjectName(box->objectName() + QStringLiteral("Action"));
        action->setCheckable(true);
        connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
        connect(action, &QAction::triggered, box, [box] { box->click(); });
    }
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Выход"), this, [this] { close(); });
    TrayIcon1->setContextMenu(trayMenu_);
}

void TForm1::RunCycleNow() {
    // The cycle runs before this returns (or, when one runs already, once
    // more right after it); its end says what it did.
    manualCycle_ = true;
    manualCycleLines_ = 0;
    bot_.Timer1Timer();
}

void TForm1::UpdateTrayIcon() {
    if (healthShown_ && shownHealth_ == health_.State()) {
        return;
    }
    healthShown_ = true;
    shownHealth_ = health_.State();
    TrayIcon1->setIcon(HealthIcon(shownHealth_));
}

void TForm1::StartInTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
    } else {
        showMinimized();
    }
}

void TForm1::ComeForward() {
    RestoreFromTray();
}

void TForm1::TrayIcon1Click() {
    try {
        if (isVisible() && !isMinimized()) {
            setWindowState(windowState() | Qt::WindowMinimized);
        } else {
            hideToTrayPending_ = false;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            BringToFront();
        }
        FormResize();
    } catch (...) {
        // A click on the tray icon has nothing to report.
    }
}

void TForm1::FormResize() {
    try {
        if (isMinimized()) {
            // Without a tray there is no icon to bring a hidden window back:
            // then it stays minimised on the task bar.
            if (QSystemTrayIcon::isSystemTrayAvailable()) {
                HideToTrayLater();
            }
        } else {
            show();
        }
    } catch (...) {
        // Resizing has nothing to report.
    }
}

void TForm1::HideToTrayLater() {
    // showMinimized() makes the window visible again right after the state
    // change has been handled, so the hide has to come after it.
    hideToTrayPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (hideToTrayPending_) {
            hideToTrayPending_ = false;
            hide();
        }
    });
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // While the window is hidden in the tray only the tray icon brings it
    // back; a platform's report of the normal state (an X display without a
    // window manager sends one) must not.
    if (event->type() == QEvent::WindowStateChange && (isMinimized() || isVisible())) {
        FormResize();
    }
}

bool TForm1::HiddenInTray() const {
    return !isVisible() || isMinimized();
}

void TForm1::NotifyIfHidden(const QString& text) {
    if (HiddenInTray() && TrayIcon1->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon1->showMessage(windowTitle().trimmed(), text, QSystemTrayIcon::Warning,
                               kNotificationMs);
    }
}

void TForm1::RestoreFromTray() {
    hideToTrayPending_ = false;
    if (isMinimized() || !isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        FormResize();
    }
    BringToFront();
}

void TForm1::BringToFront() {
    show();
    raise();
    activateWindow();
}
}  // namespace kamora
