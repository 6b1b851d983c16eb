#pragma once
// The one-account window's garnet look, font and contrast, with the rules for
// what only the accounts window has: the table, its header and the day log.

#include <QString>

class QWidget;

namespace kamora {

QString AccountsStyleSheet();
// The style sheet, the palette and the font on `window`.
void ApplyAccountsLook(QWidget& window);

}  // namespace kamora
