#pragma once
// Walking the repeated elements of a game answer ("city" inside "cities",
// "mission" inside "missions") with nothing but ExtractTag.

#include <QString>
#include <functional>

namespace kamora {

// Calls `handle` with the value of each `element` in `content`, in order, and
// returns how many were handed over. `handle` returns false to stop early.
//
// The walk keeps a scan start counted from 1 (0 reads as 1). While the rest
// from the scan start holds the closing tag, the next value is ExtractTag of
// that rest, and the scan start then moves by the closing tag's position in
// the rest plus `skip`: 4 for "</city>", 7 for "</mission>". That lands inside
// the closing tag just read, past its '<', so the same closing tag is never
// found twice and the next opening tag is still ahead.
int ScanElements(const QString& content, const QString& element, int skip,
                 const std::function<bool(const QString&)>& handle);

inline constexpr int kCitySkip = 4;
inline constexpr int kMissionSkip = 7;

}  // namespace kamora
