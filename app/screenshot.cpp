/*
 * Takes the window's picture by timers on Qt's event loop, one chain of steps per moment. Where a
 * moment needs a sign-in, the button is clicked by code and the picture follows a cycle's end, a
 * fixed wait or the click's return. The grabbed pixmap is dressed up by a painter, saved, and the
 * form closed. The timers and connections have the form as their context, so they lapse with it;
 * the bot has to live as long as its signal is awaited.
 */
#include "app/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/unit1.h"
#include "bot/bot.h"

namespace kamora {

namespace {

// Waited before a scripted click and again before most pictures; the event loop runs meanwhile and
// can finish layout and painting.
constexpr int kSettleMs = 400;
// Long enough for a few of a waiting sign-in's retry lines.
constexpr int kSigningInMs = 3500;
constexpr int kTitleHeight = 24;

// No window manager draws a frame under Xvfb (and none exists offscreen), so
// the picture gets a plain title strip carrying the window's real caption.
QPixmap WithTitleStrip(const TForm1& form, const QPixmap& client) {
    // Leaves a one pixel border left, right and below: a client of 800 by 600 gives 802 by 625,
    // with the client drawn at (1, 24).
    QPixmap framed(client.width() + 2, client.height() + kTitleHeight + 1);
    framed.fill(QColor(0x2a, 0x06, 0x0e));
    QPainter painter(&framed);
    QLinearGradient strip(0, 0, 0, kTitleHeight);
    strip.setColorAt(0, QColor(0x9a, 0x2a, 0x40));
    strip.setColorAt(1, QColor(0x5a, 0x12, 0x22));
    painter.fillRect(QRect(1, 1, client.width(), kTitleHeight - 1), strip);
    form.windowIcon().paint(&painter, QRect(5, 4, 16, 16));
    QFont font = form.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xf6, 0xe6, 0xe6));
    painter.drawText(QRect(26, 1, client.width() - 30, kTitleHeight - 1),
                     Qt::AlignVCenter | Qt::AlignLeft, form.windowTitle());
    painter.drawText(QRect(1, 1, client.width() - 8, kTitleHeight - 1),
                     Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("_   ✕"));
    painter.drawPixmap(1, kTitleHeight, client);
    return framed;
}

// The tray menu as it opens from the tray, drawn over the window's lower right
// corner (the screen around a tray is the desktop's, not ours).
QPixmap WithTrayMenu(TForm1& form, const QPixmap& window) {
    QMenu& menu = form.TrayMenu();
    // A menu not yet opened may lack its final style and size; both are settled here so that the
    // grab has the right measure.
    menu.ensurePolished();
    menu.adjustSize();
    const QPixmap popup = menu.grab();
    // The canvas grows by half the menu's width and a third of its height, so the menu hangs over
    // the window's corner. A 400 by 300 window and a 120 by 90 menu give 460 by 330, with the menu
    // at (334, 234).
    QPixmap canvas(window.width() + popup.width() / 2, window.height() + popup.height() / 3);
    canvas.fill(QColor(0x30, 0x34, 0x3a));
    QPainter painter(&canvas);
    painter.drawPixmap(0, 0, window);
    const QPoint at(canvas.width() - popup.width() - 6, canvas.height() - popup.height() - 6);
    // The shadow goes in before the menu, which then covers all of it but a strip of 3 pixels at
    // the right and below.
    painter.fillRect(QRect(at + QPoint(3, 3), popup.size()), QColor(0, 0, 0, 90));
    painter.drawPixmap(at, popup);
    return canvas;
}

// The tray icon as a panel shows it, with its tooltip open below it.
QPixmap TrayWithToolTip(TForm1& form) {
    constexpr int kPanel = 26;
    constexpr int kIcon = 22;
    // A label that is never shown stands in for the tooltip, with the text the tray icon holds at
    // this moment.
    QLabel tip(form.TrayIcon().toolTip());
    tip.setFont(form.font());
    tip.setStyleSheet(QStringLiteral(
        "QLabel { background-color: #2a0a10; color: #f2e4e4; border: 1px solid #8a3040; "
        "padding: 3px 5px; }"));
    tip.adjustSize();
    const QPixmap tipPicture = tip.grab();
    QPixmap canvas(tipPicture.width() + 40, kPanel + tipPicture.height() + 12);
    canvas.fill(QColor(0x30, 0x34, 0x3a));
    QPainter painter(&canvas);
    painter.fillRect(QRect(0, 0, canvas.width(), kPanel), QColor(0x1c, 0x1e, 0x22));
    // Centred in the panel's height, 2 pixels free above and below. For a tip 200 wide the canvas
    // is 240: the icon spans 188 to 210, above the tip's 32 to 232.
    const QRect icon(canvas.width() - kIcon - 30, (kPanel - kIcon) / 2, kIcon, kIcon);
    form.TrayIcon().icon().paint(&painter, icon);
    painter.drawPixmap(canvas.width() - tipPicture.width() - 8, kPanel + 4, tipPicture);
    return canvas;
}

void Save(TForm1& form, const QPixmap& picture, const QString& file) {
    // A failed write ends the process with code 1 from inside the event loop. std::exit does not
    // unwind the stack, so the callers' local objects are not destroyed.
    if (!picture.save(file, "PNG")) {
        std::fprintf(stderr, "Unable to write the screenshot to %s\n", qUtf8Printable(file));
        std::fflush(nullptr);
        std::exit(1);
    }
    form.close();
}

void Shoot(TForm1& form, const QString& file) {
    Save(form, WithTitleStrip(form, form.grab()), file);
}

}  // namespace

void ScheduleScreenshot(TForm1& form, Bot& bot, const QString& file, ScreenshotMoment moment) {
    // The file name is copied because the timers fire after ScheduleScreenshot has returned and
    // its reference parameter is gone.
    auto shootSoon = [&form, file] {
        QTimer::singleShot(kSettleMs, &form, [&form, file] { Shoot(form, file); });
    };
    switch (moment) {
        case ScreenshotMoment::SignedOut:
            shootSoon();
            break;
        case ScreenshotMoment::Running:
            form.EnterRunningState();
            shootSoon();
            break;
        case ScreenshotMoment::SigningIn:
            // The sign-in waits inside the click; the picture is taken from
            // within that wait, and closing the window then ends the program.
            QTimer::singleShot(kSettleMs, &form, [&form, file] {
                // Has to start before the click: set after it, the timer would begin to count only
                // once the click had returned.
                QTimer::singleShot(kSigningInMs, &form, [&form, file] { Shoot(form, file); });
                form.findChild<QPushButton*>(QStringLiteral("sButton20"))->click();
            });
            break;
        case ScreenshotMoment::TrayMenu:
            // Connected before the click, so that the first cycle's end is not missed. The
            // connection is single-shot because later cycles emit the signal again.
            QObject::connect(
                &bot, &Bot::CycleFinished, &form,
                [&form, file] {
                    // Grabbing from a timer instead of inside the signal lets the other handlers
                    // of CycleFinished run first, so the picture shows their changes.
                    QTimer::singleShot(kSettleMs, &form, [&form, file] {
                        Save(form, WithTrayMenu(form, WithTitleStrip(form, form.grab())), file);
                    });
                },
                Qt::SingleShotConnection);
            QTimer::singleShot(kSettleMs, &form, [&form] {
                form.findChild<QPushButton*>(QStringLiteral("sButton20"))->click();
            });
            break;
        case ScreenshotMoment::SignInFailed:
            // The message box waits inside the click; it is closed from
            // within, and the page is taken once the click has returned.
            QTimer::singleShot(kSettleMs, &form, [&form, file] {
                // The message box runs its own event loop, in which this timer goes on ticking. It
                // closes whichever modal widget is active every 100 ms, so several boxes in a row
                // are dealt with too.
                QTimer box;
                box.setInterval(100);
                QObject::connect(&box, &QTimer::timeout, &form, [] {
                    if (QWidget* modal = QApplication::activeModalWidget()) {
                        modal->close();
                    }
                });
                box.start();
                form.findChild<QPushButton*>(QStringLiteral("sButton20"))->click();
                box.stop();
                QTimer::singleShot(kSettleMs, &form, [&form, file] { Shoot(form, file); });
            });
            break;
        case ScreenshotMoment::TrayFailing:
            QObject::connect(
                &bot, &Bot::CycleFinished, &form,
                [&form, file] {
                    // Here the picture is the tray strip alone, without the window. The tooltip is
                    // read when the timer fires, after the cycle has ended.
                    QTimer::singleShot(kSettleMs, &form,
                                       [&form, file] { Save(form, TrayWithToolTip(form), file); });
                },
                Qt::SingleShotConnection);
            QTimer::singleShot(kSettleMs, &form, [&form] {
                form.findChild<QPushButton*>(QStringLiteral("sButton20"))->click();
            });
            break;
        case ScreenshotMoment::Started:
            QObject::connect(&bot, &Bot::CycleFinished, &form, shootSoon, Qt::SingleShotConnection);
            QTimer::singleShot(kSettleMs, &form, [&form] {
                form.findChild<QPushButton*>(QStringLiteral("sButton20"))->click();
            });
            break;
    }
}

}  // namespace kamora
