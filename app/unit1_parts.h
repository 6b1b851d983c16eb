#pragma once
// Names and sizes that several of the window's files share.

#include <QString>

namespace kamora::form {

// The log list keeps this many entries, and opens showing as many.
constexpr int kLogListLines = 20;

// The settings key of "Входить автоматически при запуске" (section "Options").
inline const QString kAutoSignIn = QStringLiteral("AutoSignIn");

}  // namespace kamora::form
