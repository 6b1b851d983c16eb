#pragma once
// Whether the tests run under Wine rather than on Windows itself: a few
// things Wine does not do as Windows does are skipped there by name, with
// the reason, never hidden (under_wine_unix.cpp, under_wine_windows.cpp).

namespace kamora::test {

bool RunsUnderWine();

}  // namespace kamora::test
