#include "store/settings.h"

#include <QFile>
#include <QSaveFile>

#include "common/day_time.h"
#include "store/ini_text.h"

namespace kamora {

namespace {

// The longest value the profile functions hand back (a 2048-character buffer
// with its terminating zero).
constexpr qsizetype kMaxValueLength = 2047;

// Decimal with an optional sign, or "0x"/"0X" and up to 8 hexadecimal digits
// (taken as the 32-bit pattern, so 0xFFFFFFFF is -1).
std::optional<int> ParseInteger(const QString& text) {
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        if (digits.isEmpty() || digits.size() > 8 || digits.startsWith(u'+') ||
            digits.startsWith(u'-')) {
            return std::nullopt;
        }
        const uint value = digits.toUInt(&ok, 16);
        return ok ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
    }
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::shared_ptr<SettingsStorage>& Storage() {
    static std::shared_ptr<SettingsStorage> storage;
    return storage;
}

// A file that is missing or cannot be read reads as empty.
IniText LoadForReading(const QString& path) {
    if (const auto& storage = Storage()) {
        return IniText::FromBytes(storage->Load(path).value_or(QByteArray()));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return IniText::FromBytes(file.readAll());
}

[[noreturn]] void FailWrite(const QString& path) {
    throw SettingsWriteError(("Unable to write to " + path).toStdString());
}

// For a write the old content must be known: a file that exists but cannot be
// read is not replaced by one that has lost everyone else's lines.
IniText LoadForWriting(const QString& path) {
    if (const auto& storage = Storage()) {
        return IniText::FromBytes(storage->Load(path).value_or(QByteArray()));
    }
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        FailWrite(path);
    }
    return IniText::FromBytes(file.readAll());
}

// A temporary file beside the target, flushed and renamed over it, so the old
// file stays whole whatever happens before the rename. In a folder where no
// new file can be made but the file itself is writable (a shared or
// administered folder), the file is written in place instead.
void ReplaceFile(const QString& path, const QByteArray& bytes) {
    if (const auto& storage = Storage()) {
        storage->Save(path, bytes);
        return;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        FailWrite(path);
    }
}

}  // namespace

void SetSettingsStorage(std::shared_ptr<SettingsStorage> storage) {
    Storage() = std::move(storage);
}

Settings::Settings(QString path) : path_(std::move(path)) {}

QString Settings::ReadString(const QString& section, const QString& key, const QString& def) const {
    const std::optional<QString> value = LoadForReading(path_).Value(section, key);
    return value ? value->left(kMaxValueLength) : def.left(kMaxValueLength);
}

int Settings::ReadInteger(const QString& section, const QString& key, int def) const {
    const std::optional<QString> value = LoadForReading(path_).Value(section, key);
    if (!value) {
        return def;
    }
    return ParseInteger(value->left(kMaxValueLength)).value_or(def);
}

bool Settings::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QDate Settings::ReadDate(const QString& section, const QString& key, const QDate& def) const {
    return ParseDateText(ReadString(section, key, QString())).value_or(def);
}

void Settings::WriteString(const QString& section, const QString& key, const QString& value) {
    IniText ini = LoadForWriting(path_);
    ini.SetValue(section, key, value);
    ReplaceFile(path_, ini.ToBytes());
}

void Settings::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void Settings::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Settings::WriteDate(const QString& section, const QString& key, const QDate& value) {
    WriteString(section, key, DateText(value));
}

void Settings::WriteDateTime(const QString& section, const QString& key, const QDateTime& value) {
    WriteString(section, key, DateTimeText(value));
}

}  // namespace kamora
