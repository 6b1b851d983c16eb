/*
 * Looks through a snapshot of the running processes for the bot started directly by the given one.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "bot_process.h"

namespace kamora::test {

qint64 BotProcessId(qint64 pid) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return pid;
    }
    qint64 child = pid;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        // Both parent and name must match; lstrcmpiW ignores case.
        if (entry.th32ParentProcessID == static_cast<DWORD>(pid) &&
            lstrcmpiW(entry.szExeFile, L"kamora-bot-nox.exe") == 0) {
            child = entry.th32ProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return child;
}

}  // namespace kamora::test
