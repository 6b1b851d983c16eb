#pragma once
// "Запускать при входе в систему": a freedesktop autostart entry that starts
// the program minimised to the tray in the folder it runs in now (options.ini
// and the log are relative to that folder). Each folder (one bot, one account)
// has an entry of its own, $XDG_CONFIG_HOME/autostart/kamora-bot-<folder's
// name>-<hash of its path>.desktop (~/.config by default). Earlier versions
// wrote one kamora-bot.desktop for all: it still counts as this folder's entry
// when it starts the program here, and goes when this folder's entry is
// written or removed.

#include <QString>
#include <stdexcept>

namespace kamora {

class AutostartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `folder` is an absolute path, as QDir::currentPath() gives it.
QString AutostartEntryPath(const QString& folder);
// The single entry that earlier versions wrote.
QString LegacyAutostartEntryPath();
bool AutostartEntryExists(const QString& folder);

// The entry's text: `program` started with "--minimized" in `folder`.
QString AutostartEntryText(const QString& program, const QString& folder);

// Throw AutostartError with a message for the user when the file cannot be
// written or removed.
void WriteAutostartEntry(const QString& program, const QString& folder);
void RemoveAutostartEntry(const QString& folder);

}  // namespace kamora
