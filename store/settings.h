#pragma once
// options.ini: the user's choices between runs, with the semantics of the
// Windows profile functions (case-insensitive sections and keys, a written key
// replaces its line in place or is appended to its section, others' lines kept
// byte for byte, values read cut at 2047 characters, a missing file reads as
// empty). Every write is complete and atomic when it returns.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kamora {

class IniText;

// The largest settings file that is read. A real one is a few hundred bytes;
// anything near this is not one, and reading it would cost seconds on every
// access.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// "Unable to write to %s" with the file's path; Reason() says why, as the
// log says it ("нет места на диске", or the system's words).
class SettingsWriteError : public std::runtime_error {
  public:
    explicit SettingsWriteError(const QString& path, QString reason = {});
    const QString& Reason() const { return reason_; }

  private:
    QString reason_;
};

// A file in the settings file's place that the program cannot read as one
// (far too large, binary, UTF-16); it is left untouched.
class SettingsFileUnusable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where the settings files live: on disk unless a program sets another
// place (the whole-bot fuzz target keeps them in memory, where thousands of
// runs do not each replace a file safely on disk). Only the storage of the
// bytes changes; every key is still read from and written into INI text.
class SettingsStorage {
  public:
    virtual ~SettingsStorage() = default;
    // The file's bytes; nullopt when there is no such file.
    virtual std::optional<QByteArray> Load(const QString& path) const = 0;
    // Replaces the file with `bytes`, whole, or throws SettingsWriteError.
    virtual void Save(const QString& path, const QByteArray& bytes) = 0;
};

// Takes effect for every Settings at its next access; an empty pointer
// restores the files on disk.
void SetSettingsStorage(std::shared_ptr<SettingsStorage> storage);

class Settings {
  public:
    // `path` as the user sees it, e.g. "./options.ini" (relative to the
    // current directory at the time of each access).
    explicit Settings(QString path);

    const QString& Path() const { return path_; }

    // Why the file in the settings file's place cannot be read as one, as a
    // sentence for the user; nullopt for a usable or missing file.
    std::optional<QString> Problem() const;
    // Throws SettingsFileUnusable with that sentence.
    void RefuseUnusableFile() const;

    // From now on a write that fails does not throw: the value stays here,
    // every read sees it, and every later write puts it into the file too.
    // `report` is told once per run of failed writes (again once a write has
    // gone through), with the sentence for the log.
    void KeepWritesThroughFailures(std::function<void(const QString&)> report);

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    QDate ReadDate(const QString& section, const QString& key, const QDate& def) const;

    // Each write throws SettingsWriteError when the file system refuses it
    // (unless KeepWritesThroughFailures said otherwise); the old file then
    // stays whole, and the value is kept in memory all the same.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteDate(const QString& section, const QString& key, const QDate& value);
    void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);

  private:
    struct Pending {
        QString section;
        QString key;
        QString value;
    };
    IniText Current() const;
    void WriteFailed(const SettingsWriteError& error);

    QString path_;
    // Values written since the last write that reached the file.
    std::vector<Pending> pending_;
    std::function<void(const QString&)> report_;
    bool failing_ = false;
};

}  // namespace kamora
