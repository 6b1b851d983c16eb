#include <windows.h>

#include "app/standard_input.h"

namespace kamora {

qint64 ReadStandardInput(char* buffer, qint64 size) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD got = 0;
    if (!::ReadFile(input, buffer, static_cast<DWORD>(size), &got, nullptr)) {
        // A pipe whose writer has gone reads as its end.
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<qint64>(got);
}

}  // namespace kamora
