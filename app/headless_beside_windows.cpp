#include <windows.h>
#include <string>

#include "app/headless.h"
#include "app/headless_beside.h"

namespace kamora {

namespace {

// This program's own path, from Windows rather than argv (which may be a
// bare name found on the PATH).
std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The command line as it was typed, less the program name, so that the
// arguments reach the child byte for byte (no re-quoting of what the user
// quoted). The name ends at the closing quote when it starts with one, else
// at the first blank, as Windows itself splits it.
std::wstring ArgumentsAsTyped() {
    const std::wstring line = GetCommandLineW();
    size_t end = 0;
    if (!line.empty() && line[0] == L'"') {
        end = line.find(L'"', 1);
        end = end == std::wstring::npos ? line.size() : end + 1;
    } else {
        end = line.find_first_of(L" \t");
        end = end == std::wstring::npos ? line.size() : end;
    }
    return line.substr(end);
}

// Ctrl-C on a shared console reaches this process too; the child decides
// what it means, and this one waits for the child's exit code.
BOOL WINAPI LeaveToTheChild(DWORD type) {
    return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

bool HasStandardHandles() {
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            return true;
        }
    }
    return false;
}

// The child ends with this process, however this one ends (killed
// outright included): a bot left running without its launcher would hold
// the folder and could not be stopped through the program that was started.
HANDLE JobThatEndsWithThisProcess() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

bool CloseAsked() {
    MSG message;
    bool asked = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        asked = asked || message.message == WM_CLOSE || message.message == WM_QUIT;
    }
    return asked;
}

// Waits for the child to end. A polite stop asked of this process (taskkill
// without /F, QProcess::terminate: WM_CLOSE posted to this thread) is asked
// of the child in the same form; until the child's thread has a message
// queue to post to, it is asked again at short intervals.
void WaitForChild(const PROCESS_INFORMATION& child) {
    bool passOn = false;
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &child.hProcess, FALSE,
                                                     passOn ? 50 : INFINITE, QS_POSTMESSAGE);
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) {
            return;
        }
        passOn = CloseAsked() || passOn;
        if (passOn && PostThreadMessageW(child.dwThreadId, WM_CLOSE, 0, 0)) {
            passOn = false;
        }
    }
}

}  // namespace

// This is a window program, which Windows starts without a console. Output
// redirected by the caller (to a file or a pipe) is handed on as it is;
// otherwise the child shares the console of whoever started this program (a
// command prompt), or, started from Explorer, gets a console of its own.
int RunHeadlessBeside(int argc, char** argv) {
    std::wstring nox = OwnPath();
    const size_t slash = nox.find_last_of(L"\\/");
    nox = (slash == std::wstring::npos ? std::wstring() : nox.substr(0, slash + 1)) +
          L"kamora-bot-nox.exe";
    if (GetFileAttributesW(nox.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return RunHeadless(argc, argv);
    }
    // A thread gets its message queue at its first such call; before it has
    // one, a WM_CLOSE posted to it is lost.
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const bool redirected = HasStandardHandles();
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
            if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
                SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            }
        }
    } else {
        AttachConsole(ATTACH_PARENT_PROCESS);
    }
    SetConsoleCtrlHandler(LeaveToTheChild, TRUE);
    std::wstring commandLine = L"\"" + nox + L"\"" + ArgumentsAsTyped();
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nox.c_str(), commandLine.data(), nullptr, nullptr,
                        redirected ? TRUE : FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &child)) {
        return RunHeadless(argc, argv);
    }
    // Kept open to the end: closing the job's last handle ends the child.
    const HANDLE job = JobThatEndsWithThisProcess();
    if (job != nullptr) {
        AssignProcessToJobObject(job, child.hProcess);
    }
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    WaitForChild(child);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    if (job != nullptr) {
        CloseHandle(job);
    }
    return static_cast<int>(code);
}

}  // namespace kamora
