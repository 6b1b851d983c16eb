#pragma once
// WriteLog: the program's one report channel. Each call appends a line
// "time:\ttext" to log/logYYYY-MM-DD.txt (windows-1251, CRLF) and announces the
// list line "time: text" to whoever shows it (the window's log list, or stdout
// in headless mode).

#include <QObject>
#include <QString>
#include <stdexcept>

#include "common/clock.h"

namespace kamora {

class LogWriteError : public std::runtime_error {
  public:
    // `reason` as the log says it ("нет места на диске", or the system's words).
    LogWriteError(const QString& path, const QString& reason);
    const QString& Path() const { return path_; }
    const QString& Reason() const { return reason_; }

  private:
    QString path_;
    QString reason_;
};

class ActivityLog : public QObject {
    Q_OBJECT
  public:
    // `folder` relative to the current directory, "log" in the program.
    explicit ActivityLog(Clock& clock, QString folder = QStringLiteral("log"));

    // Throws LogWriteError when the day's file cannot be read (nothing has
    // been announced then) or written (the list line has been announced; the
    // file holds all of the line or none of it). The first failure after a
    // line that was written announces a line of its own that says so.
    void WriteLog(const QString& text);
    // The same for callers that must go on whatever happens to the file
    // (retry loops, the start sequence): a LogWriteError is dropped.
    void WriteLogIgnoringFailure(const QString& text);

    QString FolderPath() const { return folder_; }

  Q_SIGNALS:
    // "H:mm:ss: text", for the log list.
    void LineAdded(const QString& listLine);
    // The same line as its moment and its text, for a watcher that wants them
    // apart.
    void Written(const QDateTime& when, const QString& text);

  private:
    void WriteFailed(const LogWriteError& error);

    Clock& clock_;
    QString folder_;
    bool failing_ = false;
};

}  // namespace kamora
