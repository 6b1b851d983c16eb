#pragma once
// The application's "terminate" flag. Closing the window (or SIGTERM/SIGINT in
// headless mode) sets it; every wait and every blocking request checks it and
// ends the process at once with exit code 0, so nothing after the wait runs.

#include <QObject>

namespace kamora {

class Shutdown : public QObject {
    Q_OBJECT
  public:
    static Shutdown& Instance();
    // Sets the flag and tells every nested wait to stop waiting.
    void Request();
    bool IsRequested() const { return requested_; }
    // If the flag is set: flush and end the process with exit code 0.
    static void ExitIfRequested();

  Q_SIGNALS:
    void Requested();

  private:
    bool requested_ = false;
};

}  // namespace kamora
