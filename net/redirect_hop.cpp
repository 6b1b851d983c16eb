#include "net/redirect_hop.h"

namespace kamora {

bool IsRedirect(int status) {
    // 305 (use a proxy the answer names) is not followed: a server must not
    // choose the way our requests go.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString RefusalText(RedirectRefusal refusal) {
    switch (refusal) {
        case RedirectRefusal::None:
            break;
        case RedirectRefusal::NoTarget:
            return QStringLiteral("a redirect without a usable Location");
        case RedirectRefusal::UnsupportedScheme:
            return QStringLiteral("a redirect to an address other than http or https");
        case RedirectRefusal::LessSafe:
            return QStringLiteral("a redirect from https to plain http");
    }
    return {};
}

NextHop FollowRedirect(const Hop& from, int status, const QByteArray& location) {
    NextHop next;
    QUrl target = QUrl::fromEncoded(location.trimmed(), QUrl::StrictMode);
    if (location.trimmed().isEmpty() || !target.isValid()) {
        next.refusal = RedirectRefusal::NoTarget;
        return next;
    }
    if (target.isRelative()) {
        target = from.url.resolved(target);
    }
    const QString scheme = target.scheme();
    if (scheme != u"http" && scheme != u"https") {
        next.refusal = RedirectRefusal::UnsupportedScheme;
        return next;
    }
    if (from.url.scheme() == u"https" && scheme == u"http") {
        next.refusal = RedirectRefusal::LessSafe;
        return next;
    }
    Hop hop;
    hop.url = target;
    if (status == 307 || status == 308) {
        hop.verb = from.verb;
        hop.body = from.body;
    } else {
        hop.verb = from.verb == Verb::Head ? Verb::Head : Verb::Get;
    }
    next.hop = std::move(hop);
    return next;
}

}  // namespace kamora
