#pragma once
// Reading a day's log file back: what the bot wrote today, for the window's
// log list and today's totals after a restart.

#include <QDate>
#include <QList>
#include <QString>

namespace kamora {

struct DayLogLine {
    QString time;  // "H:mm:ss"; empty for a line without one (a message's second line)
    QString text;
};

// "<folder>/logYYYY-MM-DD.txt", the file ActivityLog writes for `day`.
QString DayLogPath(const QString& folder, const QDate& day);

// The lines of the file, oldest first; empty when there is no file or it
// cannot be read. windows-1251, or the encoding a byte-order mark names; CR LF,
// lone CR and lone LF all end a line.
QList<DayLogLine> ReadDayLog(const QString& path);

// "H:mm:ss: text" as the log list shows it (just the text without a time).
QString ListLine(const DayLogLine& line);

// Whether a logged text is one of the lines that a failed attempt to reach a
// server or the internet leaves (one per retry while an outage lasts).
bool IsOutageMessage(const QString& text);

// Logged once beside those lines when the requests fail because the local
// proxy that "proxy" sends them to does not answer.
QString ProxyDownMessage();

}  // namespace kamora
