#pragma once
// The application's "terminate" flag. Closing the window (or SIGTERM/SIGINT in
// headless mode) sets it; every wait and every blocking request checks it and
// ends the process at once with exit code 0, so nothing after the wait runs.
// From the main loop the program ends by returning from it instead, with
// every object destroyed in order.

#include <QObject>

namespace kamora {

class Shutdown : public QObject {
    Q_OBJECT
  public:
    static Shutdown& Instance();
    // Sets the flag and tells every nested wait to stop waiting.
    void Request();
    bool IsRequested() const { return requested_; }
    // If the flag is set: flush and end the process with exit code 0, right
    // here. Whoever holds something that must not outlive the process (the
    // folder's lock) lets go of it on Requested, before this.
    static void ExitIfRequested();

  Q_SIGNALS:
    void Requested();

  private:
    bool requested_ = false;
};

}  // namespace kamora
