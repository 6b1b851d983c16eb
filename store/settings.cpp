#include "store/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

#include "common/day_time.h"
#include "store/ini_text.h"
#include "store/whole_file.h"

namespace kamora {

namespace {

// The longest value the profile functions hand back (a 2048-character buffer
// with its terminating zero).
constexpr qsizetype kMaxValueLength = 2047;

bool IsDecimalDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// As the platform's own INI reader takes a number: decimal with an optional
// sign, or "0x"/"0X" and 1 to 8 hexadecimal digits (the 32-bit pattern, so
// 0xFFFFFFFF is -1), and nothing after it.
std::optional<int> ParseInteger(const QString& text) {
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        if (digits.isEmpty() || digits.size() > 8) {
            return std::nullopt;
        }
        quint32 value = 0;
        for (const QChar c : digits) {
            const int digit = IsDecimalDigit(c)          ? c.unicode() - u'0'
                              : (c >= u'a' && c <= u'f') ? c.unicode() - u'a' + 10
                              : (c >= u'A' && c <= u'F') ? c.unicode() - u'A' + 10
                                                         : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<quint32>(digit);
        }
        return static_cast<int>(value);
    }
    const qsizetype start = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (text.size() == start || text.size() - start > 10) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (!IsDecimalDigit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i].unicode() - u'0');
    }
    if (text.startsWith(u'-')) {
        value = -value;
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::shared_ptr<SettingsStorage>& Storage() {
    static std::shared_ptr<SettingsStorage> storage;
    return storage;
}

QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Bytes that no text settings file holds: a zero byte (binary data, or
// UTF-16 without a mark) or a UTF-16 byte-order mark.
bool LooksUnreadable(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0');
}

enum class FileProblem { None, TooLarge, NotText, CannotRead };

FileProblem ProblemOf(const QByteArray& bytes) {
    if (bytes.size() > kMaxSettingsFileBytes) {
        return FileProblem::TooLarge;
    }
    return LooksUnreadable(bytes) ? FileProblem::NotText : FileProblem::None;
}

struct Loaded {
    std::optional<QByteArray> bytes;  // nullopt: no file, or it cannot be read
    bool exists = false;
    FileProblem problem = FileProblem::None;
    qint64 size = 0;
    QString reason;  // CannotRead: the system's words
};

// A file over the limit is not read at all: its size alone says enough.
Loaded Load(const QString& path) {
    Loaded loaded;
    if (const auto& storage = Storage()) {
        loaded.bytes = storage->Load(path);
        loaded.exists = loaded.bytes.has_value();
    } else {
        QFile file(path);
        loaded.exists = file.exists();
        if (loaded.exists && file.size() > kMaxSettingsFileBytes) {
            loaded.size = file.size();
            loaded.problem = FileProblem::TooLarge;
            return loaded;
        }
        if (file.open(QIODevice::ReadOnly)) {
            loaded.bytes = file.read(kMaxSettingsFileBytes + 1);
            if (file.error() != QFileDevice::NoError) {
                loaded.bytes.reset();
            }
        }
        // A file that is there and cannot be read would read as no settings
        // at all, and no write could keep what it holds.
        if (loaded.exists && !loaded.bytes) {
            loaded.problem = FileProblem::CannotRead;
            loaded.reason = QFileInfo(path).isDir() ? QStringLiteral("это папка, а не файл")
                                                    : file.errorString();
            return loaded;
        }
    }
    if (loaded.bytes) {
        loaded.size = loaded.bytes->size();
        loaded.problem = ProblemOf(*loaded.bytes);
    }
    return loaded;
}

QString ProblemText(const QString& path, const Loaded& loaded) {
    switch (loaded.problem) {
        case FileProblem::TooLarge:
            return QStringLiteral(
                       "Файл настроек %1 слишком велик (%2 МБ) для файла настроек бота, который "
                       "занимает несколько килобайт (читается не больше %3 МБ). Бот его не "
                       "читает и не меняет: исправьте или удалите его.")
                .arg(ShownPath(path))
                .arg(static_cast<double>(loaded.size) / (1024.0 * 1024.0), 0, 'f', 1)
                .arg(kMaxSettingsFileBytes / (1024 * 1024));
        case FileProblem::NotText:
            return QStringLiteral(
                       "Файл %1 не является файлом настроек, который бот может прочитать (в нём "
                       "двоичные данные или текст в UTF-16). Бот его не меняет: сохраните его "
                       "как обычный текст или удалите.")
                .arg(ShownPath(path));
        case FileProblem::CannotRead:
            return QStringLiteral(
                       "Файл настроек %1 не читается: %2. Бот его не меняет: дайте себе право "
                       "читать и записывать его или удалите его.")
                .arg(ShownPath(path), loaded.reason);
        case FileProblem::None:
            break;
    }
    return {};
}

// A file that is missing, cannot be read or is no settings file reads as
// empty.
IniText LoadForReading(const QString& path) {
    const Loaded loaded = Load(path);
    if (!loaded.bytes || loaded.problem != FileProblem::None) {
        return {};
    }
    return IniText::FromBytes(*loaded.bytes);
}

// For a write the old content must be known: a file that exists but cannot be
// read is not replaced by one that has lost everyone else's lines, and a file
// that is no settings file is not written into at all.
IniText LoadForWriting(const QString& path) {
    const Loaded loaded = Load(path);
    if (loaded.problem == FileProblem::CannotRead) {
        throw SettingsWriteError(path, QStringLiteral("файл не читается"));
    }
    if (loaded.problem != FileProblem::None) {
        throw SettingsWriteError(path, QStringLiteral("это не файл настроек"));
    }
    if (!loaded.exists) {
        return {};
    }
    return IniText::FromBytes(*loaded.bytes);
}

// In a folder where no new file can be made but the file itself is writable
// (a shared or administered folder), the file is written in place.
void ReplaceFile(const QString& path, const QByteArray& bytes) {
    if (const auto& storage = Storage()) {
        storage->Save(path, bytes);
        return;
    }
    if (const std::optional<QString> reason = ReplaceWholeFile(path, bytes, true)) {
        throw SettingsWriteError(path, *reason);
    }
}

// The platform's writer takes C strings: a text ends at its first zero
// character, which would otherwise make the file binary.
QString UpToZero(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

SettingsWriteError::SettingsWriteError(const QString& path, QString reason)
    : std::runtime_error(("Unable to write to " + path).toStdString()),
      reason_(std::move(reason)) {}

void SetSettingsStorage(std::shared_ptr<SettingsStorage> storage) {
    Storage() = std::move(storage);
}

Settings::Settings(QString path) : path_(std::move(path)) {}

std::optional<QString> Settings::Problem() const {
    const Loaded loaded = Load(path_);
    if (loaded.problem == FileProblem::None) {
        return std::nullopt;
    }
    return ProblemText(path_, loaded);
}

void Settings::RefuseUnusableFile() const {
    if (const std::optional<QString> problem = Problem()) {
        throw SettingsFileUnusable(problem->toStdString());
    }
}

void Settings::KeepWritesThroughFailures(std::function<void(const QString&)> report) {
    report_ = std::move(report);
}

IniText Settings::Current() const {
    IniText ini = LoadForReading(path_);
    for (const Pending& value : pending_) {
        ini.SetValue(value.section, value.key, value.value);
    }
    return ini;
}

QString Settings::ReadString(const QString& section, const QString& key, const QString& def) const {
    const std::optional<QString> value = Current().Value(section, key);
    return value ? value->left(kMaxValueLength) : def.left(kMaxValueLength);
}

int Settings::ReadInteger(const QString& section, const QString& key, int def) const {
    const std::optional<QString> value = Current().Value(section, key);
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

void Settings::WriteString(const QString& rawSection, const QString& rawKey,
                           const QString& rawValue) {
    const QString section = UpToZero(rawSection);
    const QString key = UpToZero(rawKey);
    const QString value = UpToZero(rawValue);
    // Kept first: whatever happens to the file, this is the value from now on.
    auto same = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) {
        return SameName(p.section, section) && SameName(p.key, key);
    });
    if (same != pending_.end()) {
        pending_.erase(same);
    }
    pending_.push_back({section, key, value});
    try {
        IniText ini = LoadForWriting(path_);
        for (const Pending& p : pending_) {
            ini.SetValue(p.section, p.key, p.value);
        }
        ReplaceFile(path_, ini.ToBytes());
    } catch (const SettingsWriteError& error) {
        WriteFailed(error);
        return;
    }
    pending_.clear();
    failing_ = false;
}

void Settings::WriteFailed(const SettingsWriteError& error) {
    if (!report_) {
        throw error;
    }
    if (!failing_) {
        failing_ = true;
        report_(QStringLiteral("Не удалось записать файл настроек %1: %2. Бот работает дальше с "
                               "настройками в памяти и запишет их при следующем изменении.")
                    .arg(ShownPath(path_), error.Reason()));
    }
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
