/*
 * Stores a small state as key=value text in one file of a folder and reads it back. Writing builds
 * the whole text first and hands it to ReplaceWholeFile; reading starts from a default BotState
 * and lets each line change at most one field. Both directions share the key names and the time
 * format, so changing either one affects files already on disk.
 */
#include "store/bot_state.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "store/whole_file.h"

namespace kamora {

namespace {

const QString kLogin = QStringLiteral("login");
const QString kPortal = QStringLiteral("portal");
const QString kLastCycle = QStringLiteral("lastCycle");
const QString kNextCycle = QStringLiteral("nextCycle");
const QString kPid = QStringLiteral("pid");
// Local time to the second, as the log's lines: a reader compares it with its
// own local clock.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// An invalid time becomes an empty value, which parses back as invalid, so "no next cycle"
// survives the round trip. Milliseconds are dropped, so a state read back can differ from the one
// written.
QString TimeText(const QDateTime& time) {
    return time.isValid() ? time.toString(kTimeFormat) : QString();
}

QString StateText(const BotState& state) {
    QString text = QStringLiteral("[state]\n");
    const auto line = [&text](const QString& key, const QString& value) {
        text += key + u'=' + value + u'\n';
    };
    // A login with a line break would end its line early and forge the next.
    line(kLogin, QString(state.login).replace(u'\n', u' ').replace(u'\r', u' '));
    line(kPortal, QString::number(state.portal));
    line(kLastCycle, TimeText(state.lastCycle));
    line(kNextCycle, TimeText(state.nextCycle));
    line(kPid, QString::number(state.pid));
    return text;
}

// Lines without an equals sign, such as the section header, change nothing. When a key is
// repeated, the last usable line wins.
void ReadLine(const QString& line, BotState& state) {
    // Only the first equals sign splits the line: "login=a=b" gives the key "login" and the value
    // "a=b".
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) {
        return;
    }
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    bool ok = false;
    if (key == kLogin) {
        state.login = value;
    } else if (key == kPortal) {
        const int portal = value.toInt(&ok);
        state.portal = ok ? portal : state.portal;
    } else if (key == kLastCycle) {
        // Unlike the numbers, a malformed time does not keep the earlier value: it makes the field
        // invalid.
        state.lastCycle = QDateTime::fromString(value, kTimeFormat);
    } else if (key == kNextCycle) {
        state.nextCycle = QDateTime::fromString(value, kTimeFormat);
    } else if (key == kPid) {
        const qint64 pid = value.toLongLong(&ok);
        state.pid = ok ? pid : state.pid;
    }
}

}  // namespace

QString BotStateFileName() {
    return QStringLiteral("kamora-bot.state");
}

QString BotStatePath(const QString& folder) {
    return QDir(folder).filePath(BotStateFileName());
}

bool WriteBotState(const QString& folder, const BotState& state, QString* reason) {
    const std::optional<QString> failure =
        ReplaceWholeFile(BotStatePath(folder), StateText(state).toUtf8());
    if (failure && reason != nullptr) {
        *reason = *failure;
    }
    return !failure;
}

std::optional<BotState> ReadBotState(const QString& folder) {
    QFile file(BotStatePath(folder));
    // The file is a few lines; anything much larger is not ours.
    constexpr qint64 kMaxBytes = 64 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.read(kMaxBytes));
    // A failed read also yields empty bytes, so the error tells it apart from an empty file, which
    // gives a default state.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    BotState state;
    for (const QString& line : text.split(u'\n')) {
        ReadLine(line, state);
    }
    return state;
}

}  // namespace kamora
