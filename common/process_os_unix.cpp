#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <QSysInfo>

#include "common/process_os.h"

namespace kamora {

bool ProcessRunning(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
    // Signal 0 delivers nothing; it only asks whether the process exists.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QString LockFileHostName() {
    return QSysInfo::machineHostName();
}

void EndProcessNow(int code) {
    std::_Exit(code);
}

}  // namespace kamora
