#include <windows.h>

#include "under_wine.h"

namespace kamora::test {

// Wine's ntdll exports its version; Windows' has no such function.
bool RunsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace kamora::test
