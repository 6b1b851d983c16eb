#pragma once
// One window per folder: the folder's lock refuses a second start there, and
// this brings the running copy's window forward for it, so that the player
// who started the bot again finds the one already playing.
//
// The running window program listens on a local socket (a named pipe on
// Windows) whose name follows from the folder and the user; a second start
// asks it to show itself and waits briefly for its answer. A running copy
// that does not listen (an older version) is simply not reached.

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace kamora {

// The socket's name for `folder`: the same for every spelling of the folder
// (a relative path, a link), different for another folder or user.
QString WindowCallName(const QString& folder);

enum class WindowCall { Show, Incomplete, Unknown };

// What a second start's bytes ask for: "show" as one line; more than a line's
// worth of anything else is refused.
WindowCall ReadWindowCall(const QByteArray& received);

class WindowCallListener : public QObject {
  public:
    // Listens for later starts in `folder`; `bringForward` runs for each.
    // The caller holds the folder's lock: no other copy listens there, and a
    // socket left by one that crashed may be taken over.
    WindowCallListener(const QString& folder, std::function<void()> bringForward);

    bool Listening() const;

  private:
    void Answer();

    QLocalServer server_;
    std::function<void()> bringForward_;
};

// From a second start: asks the copy running in `folder` (process
// `runningPid`) to bring its window forward. True once it said it did.
bool CallRunningWindow(const QString& folder, qint64 runningPid, int waitMs);

}  // namespace kamora
