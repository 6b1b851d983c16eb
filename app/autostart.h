#pragma once
// "Запускать при входе в систему": a freedesktop autostart entry
// ($XDG_CONFIG_HOME/autostart/kamora-bot.desktop, ~/.config by default) that
// starts the program minimised to the tray in the folder it runs in now
// (options.ini and the log are relative to that folder).

#include <QString>
#include <stdexcept>

namespace kamora {

class AutostartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

QString AutostartEntryPath();
bool AutostartEntryExists();

// The entry's text: `program` started with "--minimized" in `folder`.
QString AutostartEntryText(const QString& program, const QString& folder);

// Throw AutostartError with a message for the user when the file cannot be
// written or removed.
void WriteAutostartEntry(const QString& program, const QString& folder);
void RemoveAutostartEntry();

}  // namespace kamora
