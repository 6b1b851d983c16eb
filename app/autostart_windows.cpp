#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "app/autostart.h"

namespace kamora {

namespace {

const QString kRunKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// Windows names one folder in many spellings (separators, letter case); the
// entry is the same for all of them.
QString FolderKey(const QString& folder) {
    return QDir::cleanPath(QDir::fromNativeSeparators(folder)).toLower();
}

// The value's name: the folder's own name in letters, digits, "-" and "_"
// (others become "_"), so that the user can tell the entries apart in the
// list of start-up programs; the hash keeps two folders of one name apart.
// Never a backslash or slash, which QSettings would read as a subkey.
QString ValueName(const QString& folder) {
    QString name;
    for (const QChar c : QFileInfo(QDir::cleanPath(folder)).fileName().left(32)) {
        name += c.isLetterOrNumber() || c == u'-' || c == u'_' ? c : QChar(u'_');
    }
    const QByteArray hash =
        QCryptographicHash::hash(FolderKey(folder).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8);
    return QStringLiteral("kamora-bot-") + (name.isEmpty() ? QString() : name + u'-') +
           QString::fromLatin1(hash);
}

// One argument as Windows' command-line splitting reads it back: quoted,
// a quote escaped, and backslashes doubled where they precede a quote
// (also the closing one: "C:\" would otherwise swallow it).
QString QuotedArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        quoted += QString(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    return quoted + QString(backslashes * 2, u'\\') + u'"';
}

void Check(QSettings& run, const QString& action) {
    run.sync();
    if (run.status() != QSettings::NoError) {
        throw AutostartError(QStringLiteral("Не удалось %1 запись автозапуска в %2.")
                                 .arg(action, kRunKey)
                                 .toStdString());
    }
}

}  // namespace

QString AutostartEntryPath(const QString& folder) {
    return kRunKey + u'\\' + ValueName(folder);
}

QString LegacyAutostartEntryPath() {
    return {};
}

bool AutostartEntryExists(const QString& folder) {
    const QSettings run(kRunKey, QSettings::NativeFormat);
    return run.contains(ValueName(folder));
}

QString AutostartEntryText(const QString& program, const QString& folder) {
    // The program's own name is split by other rules (up to the closing
    // quote, no escapes); a Windows path holds no quote.
    return u'"' + QDir::toNativeSeparators(program) + QStringLiteral("\" --minimized --folder ") +
           QuotedArgument(QDir::toNativeSeparators(folder));
}

void WriteAutostartEntry(const QString& program, const QString& folder) {
    QSettings run(kRunKey, QSettings::NativeFormat);
    run.setValue(ValueName(folder), AutostartEntryText(program, folder));
    Check(run, QStringLiteral("сделать"));
}

void RemoveAutostartEntry(const QString& folder) {
    QSettings run(kRunKey, QSettings::NativeFormat);
    run.remove(ValueName(folder));
    Check(run, QStringLiteral("удалить"));
}

}  // namespace kamora
