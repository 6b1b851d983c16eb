#pragma once
// Reading numbers and texts out of game answers and the sign-in form.

#include <QString>
#include <optional>

namespace kamora {

// A whole decimal number: an optional sign and decimal digits, nothing else,
// within the 32-bit range. nullopt for anything else (empty included).
std::optional<qint32> ParseWholeNumber(const QString& text);

// A number of seconds as the game writes "timetoprofit": decimal, with "." or
// "," before a fraction, surrounding blanks allowed. nullopt when it is no
// finite number.
std::optional<double> ParseSeconds(const QString& text);

// The game client hands back one character per byte (windows-1251); city and
// mission answers are UTF-8 on the wire, so they are turned back into those
// bytes and decoded again.
QString ReReadAsUtf8(const QString& cp1251Text);

// Whether the publisher's version page answered a version at all: digits in
// groups parted by single dots ("1.1.3"), white space around allowed. Its
// error page, a portal's page or a garbled body is none.
bool IsVersionText(const QString& text);

// Cuts characters with codes 0..32 from both ends.
QString TrimControl(const QString& text);

}  // namespace kamora
