#pragma once
// Two small button kinds the window needs beyond QPushButton.

#include <QPushButton>

namespace kamora {

// A push button whose caption wraps onto several lines when it is wider than
// the button (the sign-in button's caption at 16 px does not fit on one line
// in its 202 px group box). text() stays the one-line caption.
class WrappingButton : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The title-bar button: reacts when any mouse button goes down on it, not on
// release of the left one.
class MouseDownButton : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;
    // A fixed size is also the hint: the tab widget places its corner by the
    // hint, and a hint narrower than the button pushes it past the edge.
    QSize sizeHint() const override;

  Q_SIGNALS:
    void mouseDown();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace kamora
