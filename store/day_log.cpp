/*
 * Turns a day's log file into pairs of time and text, and recognises certain logged messages.
 * ReadDayLog decodes the bytes, splits them into lines and passes each to ParseLine; ListLine
 * joins a pair again for display.
 */
#include "store/day_log.h"

#include <QFile>
#include <QStringView>

#include "store/log_text.h"

namespace kamora {

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// "9:05:07" or "21:05:07".
bool IsTimeText(QStringView text) {
    if (text.size() != 7 && text.size() != 8) {
        return false;
    }
    // Counted from the end, since only the hour varies in width: 7 characters put the colons at 1
    // and 4, 8 put them at 2 and 5. Only the shape is checked, so "99:99:99" passes.
    const qsizetype firstColon = text.size() - 6;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool colon = i == firstColon || i == firstColon + 3;
        if (colon ? text[i] != u':' : !IsAsciiDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// A line the log wrote starts with its time and ":\t". Read without a regular
// expression, which would match nothing in a line with an unpaired surrogate.
DayLogLine ParseLine(const QString& text) {
    // For "9:05:07:\tHi" the mark is at 7, so the text starts at 9. If what precedes the first
    // mark is not a time, the whole line stays text.
    const qsizetype end = text.indexOf(QLatin1String(":\t"));
    if (end < 0 || !IsTimeText(QStringView(text).left(end))) {
        return {QString(), text};
    }
    return {text.left(end), text.mid(end + 2)};
}

}  // namespace

QString DayLogPath(const QString& folder, const QDate& day) {
    return folder + QStringLiteral("/log") + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".txt");
}

QList<DayLogLine> ReadDayLog(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList texts = SplitAtLineBreaks(DecodeLogBytes(file.readAll()));
    // Only one empty element goes, so blank lines inside the log remain.
    if (!texts.isEmpty() && texts.last().isEmpty()) {
        texts.removeLast();  // the break that ends the last line
    }
    QList<DayLogLine> lines;
    lines.reserve(texts.size());
    for (const QString& text : texts) {
        lines.append(ParseLine(text));
    }
    return lines;
}

QString ListLine(const DayLogLine& line) {
    return line.time.isEmpty() ? line.text : line.time + QStringLiteral(": ") + line.text;
}

// The match is exact, so pass the text without its time.
bool IsOutageMessage(const QString& text) {
    return text == QStringLiteral("Сервер не доступен!") ||
           text == QStringLiteral("Нет доступа к интернету!") ||
           text == QStringLiteral("Игровой сервер не доступен!") || text == ProxyDownMessage();
}

QString ProxyDownMessage() {
    return QStringLiteral(
        "Прокси 127.0.0.1:8888 не отвечает: пока отмечено «proxy», все запросы идут через него. "
        "Снимите отметку или запустите прокси.");
}

}  // namespace kamora
