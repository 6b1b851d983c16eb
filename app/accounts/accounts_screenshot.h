#pragma once
// The README's picture of the accounts window ("--screenshot FILE"): every
// account is started, and once each has settled (running with its next
// cycle known, needing the player, or stopped) the window takes its own
// picture, writes it as PNG and ends as "Выход" does.

#include <QString>

namespace kamora {

class AccountsWindow;
class Supervisor;

void ScheduleAccountsScreenshot(AccountsWindow& window, Supervisor& supervisor,
                                const QString& file);

}  // namespace kamora
