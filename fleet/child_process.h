#pragma once
// The OS side of a bot started by the supervisor (child_process_unix.cpp,
// child_process_windows.cpp): on Windows without a console window and in a
// job that ends it with the supervisor, however that ends; on Linux asked to
// stop politely (SIGTERM) when the supervisor is gone.

#include <QProcess>
#include <memory>

namespace kamora {

class ChildJob {
  public:
    ChildJob();
    ~ChildJob();
    ChildJob(const ChildJob&) = delete;
    ChildJob& operator=(const ChildJob&) = delete;

    // Before start().
    void Prepare(QProcess& process);
    // Once it runs.
    void Adopt(QProcess& process);

  private:
    struct Os;
    std::unique_ptr<Os> os_;
};

}  // namespace kamora
