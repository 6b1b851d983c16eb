/*
 * Keeps one freedesktop autostart entry per bot folder, in a file whose name is derived from the
 * folder's path. Nothing is remembered between calls: each one computes the name again, so the
 * naming rules must stay stable or existing entries are no longer found. The older shared entry is
 * read back to see which folder it starts in, and is treated as this folder's own only when the
 * two match. Writing and removing both clear it in that case.
 */
#include "app/autostart.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kamora {

namespace {

// A desktop entry's string value: backslash and the control characters
// written as escapes.
QString EscapedValue(const QString& value) {
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One argument of Exec: always quoted, with the characters that stay special
// inside quotes escaped, and "%" doubled (field codes).
QString ExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    return quoted + u'"';
}

// The reverse of EscapedValue.
QString UnescapedValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Moving the index past the escaped character keeps it from being read twice: a backslash,
        // a backslash and an n give one backslash and an n, not a line feed.
        const QChar next = value[++i];
        // \s is a space, which EscapedValue leaves unescaped but the desktop entry format allows.
        // Any other character stands for itself, which also turns a double backslash into one.
        out += next == u'n'   ? QChar(u'\n')
               : next == u't' ? QChar(u'\t')
               : next == u'r' ? QChar(u'\r')
               : next == u's' ? QChar(u' ')
                              : next;
    }
    return out;
}

QString AutostartFolder() {
    // QStandardPaths follows $XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

// The folder's own name in letters, digits, "-" and "_" (others become "_"),
// so that the user can tell the entries apart; the hash keeps two folders of
// the same name apart.
QString EntryName(const QString& folder) {
    // Without cleaning, "/games/bot/" would have an empty file name and another hash than
    // "/games/bot".
    const QString clean = QDir::cleanPath(folder);
    QString name;
    // The cut to 32 characters limits only the readable part; "my bot" becomes "my_bot". Letters
    // of any script pass, Cyrillic ones too.
    for (const QChar c : QFileInfo(clean).fileName().left(32)) {
        name += c.isLetterOrNumber() || c == u'-' || c == u'_' ? c : QChar(u'_');
    }
    // The hash covers the whole cleaned path, so names that become equal by the cut or the
    // underscores still differ here. Eight hex digits are 32 bits of the digest.
    const QByteArray hash =
        QCryptographicHash::hash(clean.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    // The root folder has no name of its own, so its entry is just the prefix and the hash.
    return QStringLiteral("kamora-bot-") + (name.isEmpty() ? QString() : name + u'-') +
           QString::fromLatin1(hash) + QStringLiteral(".desktop");
}

// Whether the earlier single entry starts the program in `folder`.
bool LegacyEntryIsFor(const QString& folder) {
    QFile file(LegacyAutostartEntryPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Path="))) {
            // The first Path line decides. The 5 is the length of "Path="; trimming comes before
            // unescaping, so an escaped tab or line feed at the end of the folder's name survives
            // it.
            return QDir::cleanPath(UnescapedValue(line.mid(5).trimmed())) ==
                   QDir::cleanPath(folder);
        }
    }
    return false;
}

void RemoveFile(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove()) {
        throw AutostartError(QStringLiteral("Не удалось удалить %1: %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
    }
}

}  // namespace

QString AutostartEntryPath(const QString& folder) {
    return AutostartFolder() + u'/' + EntryName(folder);
}

QString LegacyAutostartEntryPath() {
    return AutostartFolder() + QStringLiteral("/kamora-bot.desktop");
}

bool AutostartEntryExists(const QString& folder) {
    return QFileInfo::exists(AutostartEntryPath(folder)) || LegacyEntryIsFor(folder);
}

QString AutostartEntryText(const QString& program, const QString& folder) {
    // The program is quoted for Exec first and escaped as a string value second; a reader undoes
    // the layers in the opposite order.
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Kamora Bot\n"
               "Name[ru]=Бот для игры Камора\n"
               "Comment=Starts the bot minimised to the tray\n"
               "Comment[ru]=Запускает бота свёрнутым в трей\n"
               "Exec=%1 --minimized\n"
               "Path=%2\n"
               "Icon=kamora-bot\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(EscapedValue(ExecArgument(program)), EscapedValue(folder));
}

void WriteAutostartEntry(const QString& program, const QString& folder) {
    const QString path = AutostartEntryPath(folder);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray bytes = AutostartEntryText(program, folder).toUtf8();
    // The new text replaces an old entry only at commit(), so a full disk or a short write leaves
    // the old one whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw AutostartError(QStringLiteral("Не удалось записать %1: %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
    }
    // The earlier entry would start a second bot in the same folder.
    if (LegacyEntryIsFor(folder)) {
        // Reached only after the new entry is in place: a failed write throws earlier and keeps
        // the old autostart working.
        RemoveFile(LegacyAutostartEntryPath());
    }
}

void RemoveAutostartEntry(const QString& folder) {
    RemoveFile(AutostartEntryPath(folder));
    // If the shared entry stayed, AutostartEntryExists would still answer true after the removal.
    if (LegacyEntryIsFor(folder)) {
        RemoveFile(LegacyAutostartEntryPath());
    }
}

}  // namespace kamora
