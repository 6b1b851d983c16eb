/*
 * Ties the bots to a Windows job object that ends its processes when its last handle closes. The
 * constructor makes the job, Prepare sets the creation flags before a start, and Adopt puts the
 * running process into the job. If the job could not be set up, its handle stays null and bots run
 * without that tie.
 */
#include <windows.h>

#include "fleet/child_process.h"

namespace kamora {

struct ChildJob::Os {
    HANDLE job = nullptr;
};

// One job for every bot of this supervisor; closing its last handle (this
// process ending, killed outright included) ends them all.
ChildJob::ChildJob() : os_(std::make_unique<Os>()) {
    os_->job = CreateJobObjectW(nullptr, nullptr);
    if (os_->job == nullptr) {
        return;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(os_->job, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        CloseHandle(os_->job);
        os_->job = nullptr;
    }
}

ChildJob::~ChildJob() {
    if (os_->job != nullptr) {
        CloseHandle(os_->job);
    }
}

void ChildJob::Prepare(QProcess& process) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
}

void ChildJob::Adopt(QProcess& process) {
    if (os_->job == nullptr) {
        return;
    }
    // Assigning a process to a job needs these two rights. The handle can be closed right
    // afterwards: membership in the job does not depend on it.
    const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                     static_cast<DWORD>(process.processId()));
    if (child != nullptr) {
        AssignProcessToJobObject(os_->job, child);
        CloseHandle(child);
    }
}

}  // namespace kamora
