#include "app/garnet_look.h"

#include <QFile>
#include <QFontDatabase>

#include "app/window_fonts.h"

namespace kamora {

namespace {

// Registers the Tahoma files once per process; true when at least the
// regular face could be loaded.
bool TahomaRegistered() {
    // The lambda runs on the first call only and its result is kept, so fonts installed while the
    // program runs are not noticed until the next start.
    static const bool registered = [] {
        bool any = false;
        for (const QString& path : TahomaFiles()) {
            // One file that loads is enough, whichever face it holds. addApplicationFont returns
            // -1 on failure, so an id of 0 counts as success.
            if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) {
                any = true;
            }
        }
        // With no file loaded, a Tahoma that the system already provides still counts; the font
        // database is asked only in that case.
        return any || QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
    }();
    return registered;
}

// The colours that the pop-ups (menus, message boxes, tooltips) use.
const QColor kPopupBackground(0x2a, 0x0a, 0x10);
// Also the palette's general text colour (WindowText and Text), so a change here reaches beyond
// the pop-ups.
const QColor kPopupText(0xf2, 0xe4, 0xe4);
const QColor kDialogBackground(0x4a, 0x14, 0x20);
// The style sheet writes this colour as #7d2636 (0x7d, 0x26, 0x36), for selected tabs and menu
// items among others; keep the two equal.
const QColor kSelection(0x7d, 0x26, 0x36);
// Enabled widgets use it too, for placeholder text.
const QColor kDisabledText(0xa0, 0x8a, 0x8a);
const QColor kButtonText(0x2a, 0x0a, 0x10);
// Button faces are light on a dark window, so they have a dark text colour of their own;
// kPopupText would hardly show on them.
const QColor kButtonFace(0xdd, 0xc4, 0xc6);

}  // namespace

QPalette GarnetPalette() {
    QPalette palette;
    // Both groups get the same colours, so that a window keeps its look when it loses the focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, kDialogBackground);
        palette.setColor(group, QPalette::WindowText, kPopupText);
        palette.setColor(group, QPalette::Base, Qt::black);
        palette.setColor(group, QPalette::AlternateBase, kPopupBackground);
        palette.setColor(group, QPalette::Text, kPopupText);
        palette.setColor(group, QPalette::Button, kButtonFace);
        palette.setColor(group, QPalette::ButtonText, kButtonText);
        palette.setColor(group, QPalette::Highlight, kSelection);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, kPopupBackground);
        palette.setColor(group, QPalette::ToolTipText, kPopupText);
        palette.setColor(group, QPalette::PlaceholderText, kDisabledText);
        palette.setColor(group, QPalette::BrightText, Qt::white);
    }
    // The loop above leaves the Disabled group out, so its backgrounds are set here to the same
    // values; a disabled widget then differs in its text only.
    palette.setColor(QPalette::Disabled, QPalette::Window, kDialogBackground);
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Button, kButtonFace);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, kDisabledText);
    }
    // Has to come after the loop, which has just given ButtonText kDisabledText. That pale tone is
    // meant for dark backgrounds and would be faint on kButtonFace, so this darker one replaces
    // it.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6a, 0x4a, 0x4e));
    return palette;
}

QFont WindowFont() {
    // One family, not a list: style sheets resolve fonts by family and lose
    // the rest of a families() list.
    QFont font(TahomaRegistered() ? QStringLiteral("Tahoma") : FallbackFamily());
    // In points, not pixels: GarnetStyleSheet reads the size back with pointSize(), which is -1
    // for a font sized in pixels.
    font.setPointSize(8);
    return font;
}

QString GarnetStyleSheet(const QFont& font) {
    // Labels and edits: rgb(153,137,137); drop-down lists: rgb(135,134,134);
    // both on black, as the original skin's controls were. On the garnet
    // pages that grey is too faint (below 4.5:1), so the labels in that
    // colour stand on the darkest garnet instead.
    // The font is part of the sheet: widgets polished by a style sheet do not
    // all take their parent's font.
    const QString fontRule = QStringLiteral("QWidget { font-family: \"%1\"; font-size: %2pt; }\n")
                                 .arg(font.family())
                                 .arg(font.pointSize());
    return fontRule + QStringLiteral(R"css(
#TForm1 { background-color: #3a0f17; }
QWidget { color: #e4d2d2; }
QTabWidget::pane { border: 1px solid #6e2332; background-color: #4a1420; top: -1px; }
QTabBar::tab {
    background-color: #5a1a27; color: #d9c4c4; border: 1px solid #6e2332;
    padding: 2px 8px; margin-right: 1px;
}
QTabBar::tab:selected { background-color: #7d2636; color: #ffffff; }
QTabBar::tab:hover:!selected { background-color: #6a2030; }
QTabWidget#sPageControl3::pane { border: none; background-color: transparent; }
QTabWidget#sPageControl3 QTabBar::tab {
    background-color: #2c0b11; border: 1px solid #8a3040; border-radius: 2px; padding: 2px 10px;
}
QTabWidget#sPageControl3 QTabBar::tab:selected { background-color: #7d2636; }
#sTabSheet1, #sTabSheet2, #sTabSheet14 { background-color: #4a1420; }
#sTabControlPane { background-color: #521724; border: 1px solid #6e2332; }
QGroupBox {
    color: #e4d2d2; border: 1px solid #8a3040; border-radius: 3px;
    margin-top: 7px; padding-top: 4px;
}
QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }
QLabel { color: rgb(153, 137, 137); background: transparent; }
QLabel[bold="true"] { font-weight: bold; }
QLineEdit {
    background-color: black; color: rgb(153, 137, 137);
    border: 1px solid #7d2636; padding: 0 2px; selection-background-color: #7d2636;
    lineedit-password-character: 42;
}
QComboBox {
    background-color: black; color: rgb(135, 134, 134);
    border: 1px solid #7d2636; padding: 0 4px;
}
QComboBox:disabled { color: #5a5555; }
QComboBox::drop-down { border-left: 1px solid #7d2636; width: 14px; }
QComboBox::down-arrow { image: url(:/icons/down-arrow.png); }
QComboBox QAbstractItemView {
    background-color: black; color: rgb(135, 134, 134);
    selection-background-color: #7d2636; selection-color: #ffffff;
}
QCheckBox { color: #e4d2d2; background: transparent; spacing: 4px; }
QCheckBox::indicator {
    width: 11px; height: 11px; border: 1px solid #a04050; background-color: black;
}
QCheckBox::indicator:checked {
    background-color: #b03550; border: 1px solid #e0a0a8; image: url(:/icons/check.png);
}
QPushButton {
    color: #2a0a10; border: 1px solid #8a3040; border-radius: 3px;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2e4e4, stop:1 #c9a5a8);
}
QPushButton:hover { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4f4, stop:1 #d9b5b8); }
QPushButton:pressed { background-color: #b88e93; }
QPushButton#sButton20 { color: navy; font-size: 16px; }
QPushButton#TitleButtons0 { padding: 0; font-size: 10px; color: #2a0a10; }
QProgressBar {
    background-color: black; color: #e4d2d2; border: 1px solid #7d2636; text-align: center;
}
QProgressBar::chunk { background-color: #9c2f44; }
#sStatusBar1 { background-color: #2a0a10; border-top: 1px solid #6e2332; }
#StatusLabel { color: rgb(153, 137, 137); padding: 0 3px; }
#SignInStatus, #LastSignIn, #AutoSignInNote { color: #f2e4e4; }
QGroupBox#sGroupBox24 { background-color: #2a0a10; }
QLabel#sLabel96 { background-color: #2a0a10; border-radius: 2px; padding: 1px; }
QLabel#TodayTotals { background-color: #2a0a10; border-radius: 2px; padding: 2px 4px; }
#SignInBusy { max-height: 10px; }
QPushButton#CancelSignIn { padding: 2px 8px; }
QMenu {
    background-color: #2a0a10; color: #f2e4e4; border: 1px solid #8a3040; padding: 2px;
}
QMenu::item { background-color: transparent; color: #f2e4e4; padding: 3px 18px 3px 18px; }
QMenu::item:selected { background-color: #7d2636; color: #ffffff; }
QMenu::item:disabled { color: #a08a8a; }
QMenu::separator { height: 1px; background: #6e2332; margin: 3px 4px; }
QMenu::indicator { width: 11px; height: 11px; left: 3px; border: 1px solid #a04050; background-color: black; }
QMenu::indicator:checked { background-color: #b03550; image: url(:/icons/check.png); }
QMessageBox, QDialog { background-color: #4a1420; }
QMessageBox QLabel { color: #f2e4e4; }
QMessageBox QPushButton { min-width: 64px; padding: 3px 10px; }
QToolTip { background-color: #2a0a10; color: #f2e4e4; border: 1px solid #8a3040; }
)css");
}

}  // namespace kamora
