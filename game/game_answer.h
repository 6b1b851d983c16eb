#pragma once
// Whether a body that came back from the game server is the game's answer at
// all. A server under maintenance, a proxy or a captive portal answers with a
// web page and a success status; taken as the game's answer it would close a
// day's gate on an action that never happened.

#include <QString>

namespace kamora {

// True when `answer` holds at least one whole element of the game's markup,
// "<name>" and later "</name>" as ExtractTag reads them (a name of ASCII
// letters, digits and "_", not beginning with a digit), and no sign of a web
// page: no "<html", "<head" or "<body" tag and no "<!doctype". CallGame's
// failure text "-1" is no answer either. The game's own error answers
// ("<error>...</error>") are answers: what they mean is for the caller.
bool IsGameAnswer(const QString& answer);

}  // namespace kamora
