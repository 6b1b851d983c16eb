/*
 * Keeps one freedesktop autostart entry in the user's configuration folder, with which the desktop
 * starts the program hidden in the tray. Checking, writing and removing share one path function,
 * so they agree on the file. Writing builds the text from the program and the folder, with the
 * program quoted for Exec, and saves it as UTF-8. The file itself is the only state.
 */
#include "app/autostart.h"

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
        // The backslash goes in before the character itself, so a$b becomes "a\$b" within the
        // quotes.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        }
        quoted += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    return quoted + u'"';
}

}  // namespace

QString AutostartEntryPath() {
    // QStandardPaths follows $XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/kamora-bot.desktop");
}

bool AutostartEntryExists() {
    return QFileInfo::exists(AutostartEntryPath());
}

QString AutostartEntryText(const QString& program, const QString& folder) {
    // Exec takes two layers in this order: quoting first, then string escapes, so the file holds
    // \\$ for a dollar sign. Both values go into one arg() call, which keeps a "%2" inside the
    // program's path from being replaced by the folder.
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
    const QString path = AutostartEntryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray bytes = AutostartEntryText(program, folder).toUtf8();
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure in any
    // of the three steps leaves an existing entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw AutostartError(QStringLiteral("Не удалось записать %1: %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
    }
}

void RemoveAutostartEntry() {
    const QString path = AutostartEntryPath();
    QFile file(path);
    // An entry that is already absent counts as removed.
    if (file.exists() && !file.remove()) {
        throw AutostartError(QStringLiteral("Не удалось удалить %1: %2")
                                 .arg(path, file.errorString())
                                 .toStdString());
    }
}

}  // namespace kamora
