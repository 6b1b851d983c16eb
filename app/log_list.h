#pragma once
// The window's log list. While the network is down every retry logs the same
// line, once a second, and a list of twenty would soon hold nothing else: a
// line that repeats the newest entry's text is counted there instead, the
// entry showing the count and the time of the last one. The log file keeps
// every line. Each entry's tooltip is the whole line, which the narrow list
// cuts off.

#include <QComboBox>
#include <QString>

namespace kamora {

// The status bar's list: narrower than most lines, so the closed box ends its
// line with "…", and the opened list is as wide as its entries need (within
// the screen), however narrow the box.
class LogListBox : public QComboBox {
    Q_OBJECT
  public:
    using QComboBox::QComboBox;
    void showPopup() override;

    // The width the opened list takes on `availableWidth` pixels of screen.
    int PopupWidth(int availableWidth) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Adds a list line "H:mm:ss: text" to the list as a new last entry, or counts
// it in the last entry when that has the same text.
void AddToLogList(QComboBox& list, const QString& listLine);

// The number of log lines the entry stands for (1 for a line of its own).
int LogListCount(const QComboBox& list, int index);

}  // namespace kamora
