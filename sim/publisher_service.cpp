// The publisher's service (notice, current version, download page) and the
// connectivity probe.
#include "sim/services.h"

namespace kamora::sim {

Reply NotFound() {
    return Reply{404, "text/html", "<html><body><h1>404 Not Found</h1></body></html>", {}};
}

std::string ServiceContext::Notice() const {
    // The test thread can replace the text while server threads read it, so the copy is made under
    // the lock.
    std::lock_guard lock(publisherMutex);
    return notice;
}

std::string ServiceContext::CurrentVersion() const {
    std::lock_guard lock(publisherMutex);
    return currentVersion;
}

void ServiceContext::SetNotice(const std::string& text) {
    std::lock_guard lock(publisherMutex);
    notice = text;
}

void ServiceContext::SetCurrentVersion(const std::string& version) {
    std::lock_guard lock(publisherMutex);
    currentVersion = version;
}

// Answers GET and HEAD alike; a POST gets 404 even on a known path. Both texts are fetched anew
// per request, so a change shows in the next reply.
Reply HandlePublisher(ServiceContext& context, const RecordedRequest& request) {
    if (request.verb == "POST") {
        return NotFound();
    }
    if (request.path == "/kamora/beta.txt") {
        return Reply{200, "text/plain; charset=utf-8", context.Notice(), {}};
    }
    if (request.path == "/kamora/curver.php") {
        return Reply{200, "text/plain; charset=utf-8", context.CurrentVersion(), {}};
    }
    // The whole raw query must match: "game=kamora&x=1" falls through to the 404.
    if (request.path == "/download.php" && request.query == "game=kamora") {
        // With version 1.1.3 the link reads /files/kamora-bot-1.1.3.zip.
        return Reply{200,
                     "text/html; charset=utf-8",
                     "<html><head><title>Kamora@" + context.options.brand +
                         "</title></head><body><a href=\"/files/kamora-bot-" +
                         context.CurrentVersion() + ".zip\">Download</a></body></html>",
                     {}};
    }
    return NotFound();
}

Reply HandleProbe(const RecordedRequest& request) {
    // The path is recorded without its query, so "/?x=1" still counts as the root.
    if (request.path != "/") {
        return NotFound();
    }
    return Reply{200, "text/html; charset=utf-8", "<html><body>probe</body></html>", {}};
}

}  // namespace kamora::sim
