#pragma once
// Redirects are followed by hand, each step a request of its own: made,
// bounded and timed the way the first one is, its address checked before
// anything is sent, and on fresh connections when the step before closed its
// own (see HttpClient::Impl::Exchange). Qt's own following would take the
// next step out of our hands.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace kamora {

enum class Verb { Get, Head, Post };

// One request of a chain of redirects.
struct Hop {
    Verb verb = Verb::Get;
    QUrl url;
    QByteArray body;
};

// Why an answer that sends the request on is not followed.
enum class RedirectRefusal {
    None,
    NoTarget,           // no Location, or none that reads as an address
    UnsupportedScheme,  // not http or https
    LessSafe,           // from https to plain http
};

struct NextHop {
    std::optional<Hop> hop;  // set when the request goes on
    RedirectRefusal refusal = RedirectRefusal::None;
};

// Why the request went no further, for the result's error text.
QString RefusalText(RedirectRefusal refusal);

// An answer with this status sends the request to its Location.
bool IsRedirect(int status);

// Where `from`, answered with a redirect `status` and this Location, goes
// next: a relative Location is read against `from`'s address; 307 and 308
// keep the method and the body, the others ask with GET (a HEAD stays one).
NextHop FollowRedirect(const Hop& from, int status, const QByteArray& location);

}  // namespace kamora
