#pragma once
// The texts of "status at a glance": the status bar's summary and the tray
// icon's tooltip, from the energy, the time of the next cycle and the newest
// log line.

#include <QDateTime>
#include <QString>

namespace kamora {

struct StatusFacts {
    QString caption;  // the window's caption
    int energy = 0;
    QDateTime now;        // the bot's clock
    QDateTime nextCycle;  // invalid while the action timer is off
    QString lastLine;     // newest log list line, empty before the first
};

// One short line for the status bar, beside the log list (which already shows
// the newest line): "Энергия: 12 | цикл в 14:05:07".
QString StatusBarText(const StatusFacts& facts);
// Several lines for the tray icon's tooltip: caption, energy, next cycle and
// the newest log line.
QString TrayToolTip(const StatusFacts& facts);

}  // namespace kamora
