/*
 * Sizes and paints a push button with a wrapped caption, and gives another one a signal at
 * mouse-down.
 */
#include "app/buttons.h"

#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kamora {

QSize WrappingButton::sizeHint() const {
    QSize hint = QPushButton::sizeHint();
    // Wraps at the present width, taken as at least 40; the hint grows in height only.
    const QRect wrapped = fontMetrics().boundingRect(QRect(0, 0, qMax(width(), 40), 1000),
                                                     Qt::TextWordWrap | Qt::AlignCenter, text());
    return hint.expandedTo(QSize(hint.width(), wrapped.height() + 12));
}

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style then draws the button without a caption; otherwise the one-line text would show
    // under the wrapped one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(font());
    const int shift = isDown() ? 1 : 0;
    painter.drawText(rect().adjusted(4 + shift, 2 + shift, -4 + shift, -2 + shift),
                     Qt::AlignCenter | Qt::TextWordWrap, text());
}

QSize MouseDownButton::sizeHint() const {
    return minimumSize() == maximumSize() ? minimumSize() : QPushButton::sizeHint();
}

void MouseDownButton::mousePressEvent(QMouseEvent* event) {
    // The base class goes first, so its own press handling is done when mouseDown goes out.
    QPushButton::mousePressEvent(event);
    Q_EMIT mouseDown();
}

}  // namespace kamora
