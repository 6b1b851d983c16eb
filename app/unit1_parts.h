#pragma once
// Names and sizes that several of the window's files share.

#include <QString>

#include "store/account_choices.h"

namespace kamora::form {

// The log list keeps this many entries, and opens showing as many.
constexpr int kLogListLines = 20;

// The settings key of "Входить автоматически при запуске" (section "Options").
inline const QString kAutoSignIn = ChoiceKey(Choice::AutoSignIn);

}  // namespace kamora::form
