/*
 * Turns what the bot logs and does into one of three states with the moment it began, and gives
 * that state a picture and a line of text. Events come in through the Note methods, which change
 * the state through Enter alone. failedSinceLastCycle_ carries a failure from the message that
 * told of it to the end of the cycle, so that a cycle with a failure in it does not count as
 * working. HealthIcon and HealthLine keep nothing between calls.
 */
#include "app/bot_health.h"

#include <QPainter>
#include <QPixmap>

#include "app/outage_watch.h"
#include "common/day_time.h"

namespace kamora {

bool HealthWatch::IsFailureMessage(const QString& message) {
    return OutageWatch::IsFailure(message) || message.startsWith(QStringLiteral("Не удалось "));
}

void HealthWatch::Enter(BotHealth state, const QDateTime& when) {
    // A repeated state keeps its first moment: failures at 12:03 and 12:10 leave since_ at 12:03.
    if (state_ != state) {
        state_ = state;
        since_ = when;
    }
}

void HealthWatch::NoteMessage(const QDateTime& when, const QString& message) {
    if (IsFailureMessage(message)) {
        failedSinceLastCycle_ = true;
        Enter(BotHealth::Failing, when);
    }
}

void HealthWatch::NoteCycleFinished(const QDateTime& when) {
    if (!failedSinceLastCycle_) {
        Enter(BotHealth::Working, when);
    }
    // Cleared after the test above, so a failure holds back the end of its own cycle but not of
    // the next.
    failedSinceLastCycle_ = false;
}

// Leaves SignedOut alone and does not clear failedSinceLastCycle_, so the coming cycle end keeps
// the moment entered here.
void HealthWatch::NoteAnswered(const QDateTime& when) {
    if (state_ == BotHealth::Failing) {
        Enter(BotHealth::Working, when);
    }
}

void HealthWatch::NoteSignedOut(const QDateTime& when) {
    failedSinceLastCycle_ = false;
    Enter(BotHealth::SignedOut, when);
}

namespace {

QPixmap Picture(int size) {
    const QPixmap base(QStringLiteral(":/icons/tray.png"));
    return size == base.width()
               ? base
               : base.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap Greyed(const QPixmap& picture) {
    // One unpremultiplied QRgb per pixel, as the cast and the direct writes below need.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(row[x]);
            // An opaque pixel's alpha drops from 255 to 191; a transparent one stays at 0.
            row[x] = qRgba(grey, grey, grey, qAlpha(row[x]) * 3 / 4);
        }
    }
    return QPixmap::fromImage(image);
}

// A red disc with a white bar and dot over the lower right quarter.
QPixmap Badged(QPixmap picture) {
    const int size = picture.width();
    const qreal d = size * 0.625;
    // At size 16, d is 10 and the disc spans 6 to 16 both ways.
    const QRectF disc(size - d, size - d, d, d);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, qMax<qreal>(1, size / 16.0)));
    painter.setBrush(QColor(0xe0, 0x10, 0x20));
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal w = d / 5;
    const qreal cx = disc.center().x();
    painter.drawRect(QRectF(cx - w / 2, disc.top() + d * 0.2, w, d * 0.38));
    painter.drawRect(QRectF(cx - w / 2, disc.top() + d * 0.66, w, w));
    return picture;
}

}  // namespace

QIcon HealthIcon(BotHealth state) {
    QIcon icon;
    for (const int size : {16, 32}) {
        const QPixmap picture = Picture(size);
        switch (state) {
            case BotHealth::Working:
                icon.addPixmap(picture);
                break;
            case BotHealth::Failing:
                icon.addPixmap(Badged(picture));
                break;
            case BotHealth::SignedOut:
                icon.addPixmap(Greyed(picture));
                break;
        }
    }
    return icon;
}

QString HealthLine(BotHealth state, const QDateTime& since, const QDateTime& now) {
    QString when = TimeText(since.time());
    // An invalid now leaves the date out, since there is no day to compare with.
    if (now.isValid() && since.date() != now.date()) {
        when = since.date().toString(QStringLiteral("dd.MM")) + QLatin1Char(' ') + when;
    }
    switch (state) {
        case BotHealth::Working:
            return QStringLiteral("Работает без сбоев с %1").arg(when);
        case BotHealth::Failing:
            return QStringLiteral("Запросы не проходят с %1").arg(when);
        case BotHealth::SignedOut:
            break;
    }
    return QStringLiteral("Вход не выполнен с %1").arg(when);
}

}  // namespace kamora
