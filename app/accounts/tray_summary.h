#pragma once
// The accounts at a glance for the one tray icon: its tooltip, within the
// 127 characters that Windows shows, the facts that need the player first,
// each whole or left out; and whether the icon wears the badge.

#include <QDateTime>
#include <QList>
#include <QString>

#include "fleet/account_view.h"

namespace kamora {

inline constexpr int kTrayToolTipLimit = 127;

QString AccountsToolTip(const QList<AccountView>& accounts, const QDateTime& now,
                        int limit = kTrayToolTipLimit);

enum class AccountsHealth { NoneRunning, Working, NeedsAttention };
// NeedsAttention when any account fails, has stalled, fell and waits for its
// restart, or needs the player.
AccountsHealth HealthOf(const QList<AccountView>& accounts);

}  // namespace kamora
