#include <windows.h>

#include <cstdlib>

#include "common/process_os.h"

namespace kamora {

bool ProcessRunning(qint64 pid) {
    if (pid <= 0 || pid > MAXDWORD) {
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        // Another user's (or a protected) process exists but may not be
        // looked at; an id that names nothing gives "invalid parameter".
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    // A handle can outlive the process it names (someone still holds one).
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

QString LockFileHostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) {
        return {};
    }
    return QString::fromWCharArray(name, static_cast<qsizetype>(length));
}

void EndProcessNow(int code) {
    // _exit is ExitProcess, which still runs every library's detach code.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // Not reached; TerminateProcess of the process itself does not return.
    std::_Exit(code);
}

}  // namespace kamora
