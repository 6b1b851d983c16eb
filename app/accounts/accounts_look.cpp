/*
 * Adds the accounts window's own rules to the shared garnet style sheet and puts the result on a
 * window together with its palette and font.
 */
#include "app/accounts/accounts_look.h"

#include <QWidget>

#include "app/garnet_look.h"

namespace kamora {

// The shared sheet comes first: between rules of equal specificity Qt lets the later one win, so
// the rules here override it. Selectors with # match object names, so renaming a widget such as
// DayLog silently drops its colours.
QString AccountsStyleSheet() {
    // The table's text is the pop-ups' light text on the darkest garnet
    // (above 12:1); the day log uses the window's log list colours.
    return GarnetStyleSheet(WindowFont()) + QStringLiteral(R"css(
#AccountsWindow, #AccountsCentral { background-color: #3a0f17; }
QTableView {
    background-color: #2a0a10; alternate-background-color: #33101a; color: #f2e4e4;
    gridline-color: #6e2332; border: 1px solid #6e2332;
    selection-background-color: #7d2636; selection-color: #ffffff;
}
QHeaderView::section {
    background-color: #5a1a27; color: #f2e4e4; border: 1px solid #6e2332; padding: 2px 4px;
}
QTableCornerButton::section { background-color: #5a1a27; border: 1px solid #6e2332; }
QListView#DayLog {
    background-color: black; color: rgb(153, 137, 137); border: 1px solid #7d2636;
    selection-background-color: #7d2636; selection-color: #ffffff;
}
QLabel#DayLogTitle, QLabel#Summary { color: #f2e4e4; }
QPushButton { padding: 2px 8px; min-height: 16px; }
QPushButton:disabled { color: #6a4a4e; }
QSpinBox {
    background-color: black; color: rgb(153, 137, 137); border: 1px solid #7d2636;
}
QScrollBar { background-color: #2a0a10; }
)css");
}

// The sheet is set on the window and reaches its child widgets, so one call covers them.
void ApplyAccountsLook(QWidget& window) {
    window.setPalette(GarnetPalette());
    window.setFont(WindowFont());
    window.setStyleSheet(AccountsStyleSheet());
}

}  // namespace kamora
