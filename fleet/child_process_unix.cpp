#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "fleet/child_process.h"

namespace kamora {

struct ChildJob::Os {};

ChildJob::ChildJob() = default;
ChildJob::~ChildJob() = default;

void ChildJob::Prepare(QProcess& process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // SIGTERM is the bot's polite stop: its files stay whole. A parent
        // that died before this line is checked for afterwards.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::raise(SIGTERM);
        }
    });
}

void ChildJob::Adopt(QProcess&) {}

}  // namespace kamora
