#pragma once
// "Запускать при входе в систему": an entry that starts the program minimised
// to the tray in the folder it runs in now (options.ini and the log are
// relative to that folder). Each folder (one bot, one account) has an entry of
// its own.
//
// Linux (autostart_unix.cpp): a freedesktop autostart entry,
// $XDG_CONFIG_HOME/autostart/kamora-bot-<folder's name>-<hash of its
// path>.desktop (~/.config by default). Earlier versions wrote one
// kamora-bot.desktop for all: it still counts as this folder's entry when it
// starts the program here, and goes when this folder's entry is written or
// removed.
//
// Windows (autostart_windows.cpp): a value of the user's Run key,
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, named
// kamora-bot-<folder's name>-<hash of its path>; Windows starts Run-key
// programs in a folder of its own, so the command names the folder with
// "--folder". There was no earlier form: the legacy path is empty.

#include <QString>
#include <stdexcept>

namespace kamora {

class AutostartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `folder` is an absolute path, as QDir::currentPath() gives it. The entry's
// file, or on Windows its registry value (key\value name).
QString AutostartEntryPath(const QString& folder);
// The single entry that earlier versions wrote.
QString LegacyAutostartEntryPath();
bool AutostartEntryExists(const QString& folder);

// The entry's text: `program` started with "--minimized" in `folder` (on
// Windows the command line that the Run value holds).
QString AutostartEntryText(const QString& program, const QString& folder);

// Throw AutostartError with a message for the user when the entry cannot be
// written or removed.
void WriteAutostartEntry(const QString& program, const QString& folder);
void RemoveAutostartEntry(const QString& folder);

}  // namespace kamora
