#pragma once
// The window's log list. While the network is down every retry logs the same
// line, once a second, and a list of twenty would soon hold nothing else: a
// line that repeats the newest entry's text is counted there instead, the
// entry showing the count and the time of the last one. The log file keeps
// every line. Each entry's tooltip is the whole line, which the narrow list
// cuts off.

#include <QString>

class QComboBox;

namespace kamora {

// Adds a list line "H:mm:ss: text" to the list as a new last entry, or counts
// it in the last entry when that has the same text.
void AddToLogList(QComboBox& list, const QString& listLine);

// The number of log lines the entry stands for (1 for a line of its own).
int LogListCount(const QComboBox& list, int index);

}  // namespace kamora
