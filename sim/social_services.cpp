// VKontakte and Moi Mir: the sign-in services (session cookies for matching
// accounts), the application pages with the launch parameters for a signed-in
// session, and the REST interfaces answering the friends who play.
#include <algorithm>
#include <cctype>

#include "sim/services.h"
#include "sim/wire.h"

namespace kamora::sim {

namespace {

// The sign-in sets its cookie under this name and Session looks it up by the same constant, so the
// two sides cannot drift apart. The same holds for the Moi Mir name below.
constexpr const char* kVkCookie = "remixsid";
constexpr const char* kMoiMirCookie = "Mpop";

// The charset is only announced here. The body goes out byte for byte, so the caller must already
// have it in that encoding.
Reply Page(const std::string& charset, std::string body) {
    return Reply{200, "text/html; charset=" + charset, std::move(body), {}};
}

// The VKontakte pages are windows-1251, as the network serves them.
Reply VkPage(const std::string& title, const std::string& content) {
    // The whole document is converted in one go, markup included: ASCII tags keep their bytes,
    // while each Cyrillic letter shrinks from two UTF-8 bytes to one. Title and content must
    // therefore arrive as UTF-8, not already converted.
    return Page("windows-1251",
                Utf8ToCp1251("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=windows-1251\"><title>" +
                             title + "</title></head><body>" + content + "</body></html>"));
}

Reply MoiMirPage(const std::string& title, const std::string& content) {
    return Page("utf-8", "<html><head><title>" + title + "</title></head><body>" + content +
                             "</body></html>");
}

// Appends rather than replaces, so one reply can carry several cookies. Path=/ matters: without it
// a browser would keep a cookie set by /cgi-bin/auth for /cgi-bin alone and would not send it with
// the application page.
void SetSessionCookie(Reply& reply, const std::string& name, const std::string& value) {
    reply.headers.emplace_back("Set-Cookie", name + "=" + value + "; Path=/");
}

// Portal 0 reads the VKontakte cookie, any other value the Moi Mir one. Callers take null to mean
// that nobody is signed in.
const Account* Session(ServiceContext& context, int portal, const RecordedRequest& request) {
    const std::string cookie =
        CookieValue(request.Header("Cookie"), portal == 0 ? kVkCookie : kMoiMirCookie);
    // A missing cookie and an empty one look alike here, and both are turned down before the
    // session lookup.
    return cookie.empty() ? nullptr : context.accounts.SessionAccount(portal, cookie);
}

// True for digits alone: a sign, a space or an empty string fails, so the text can stand unquoted
// in JSON or JavaScript. The lambda takes unsigned char because isdigit is undefined for negative
// values.
bool IsNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

Reply Json(std::string body) {
    return Reply{200, "application/json; charset=utf-8", std::move(body), {}};
}

// API errors travel in the body of a 200 reply, so a client has to look for the "error" key rather
// than at the status. The code is written as a number, the message as an escaped string.
Reply JsonError(int code, const std::string& message) {
    return Json(R"({"error":{"error_code":)" + std::to_string(code) + R"(,"error_msg":")" +
                JsonEscape(message) + R"("}})");
}

// With numbersBare the choice is made item by item: the ids 12 and a7 give [12,"a7"], and without
// it ["12","a7"]. No friends give [].
std::string FriendsArray(const std::vector<std::string>& friends, bool numbersBare) {
    std::string out = "[";
    for (std::size_t i = 0; i < friends.size(); ++i) {
        out += i == 0 ? "" : ",";
        // Appended piece by piece: a literal prepended to a temporary string
        // is where GCC 12 at -O2 sees an overlapping copy that cannot happen.
        if (numbersBare && IsNumber(friends[i])) {
            out += friends[i];
        } else {
            out += '"';
            out += JsonEscape(friends[i]);
            out += '"';
        }
    }
    return out + "]";
}

// NoAnswer becomes the ServerDown reply; any other failure is a well-formed JSON error with code
// 1.
Reply FriendsFailure(ListFailure failure) {
    return failure == ListFailure::NoAnswer ? ServerDown() : JsonError(1, "Unknown error occurred");
}

// Both VKontakte sign-in addresses end here. The outcome is a script calling the parent window, so
// the page embedding this answer has to define onLoginDone and onLoginFailed.
Reply VkSignIn(ServiceContext& context, const RecordedRequest& request) {
    const Account* account =
        context.accounts.FindByLogin(0, request.Field("email"), request.Field("pass"));
    // Returns before OpenSession, so a failed attempt opens no session and sets no cookie.
    if (account == nullptr) {
        return VkPage("Вход",
                      "<div class=\"error\">Неверный логин или пароль.</div>"
                      "<script>parent.onLoginFailed(4)</script>");
    }
    Reply reply = VkPage("Вход", "<script>parent.onLoginDone('/')</script>");
    // The value returned by OpenSession becomes the cookie that Session later hands to
    // SessionAccount.
    SetSessionCookie(reply, kVkCookie, context.accounts.OpenSession(*account));
    return reply;
}

// Builds the JavaScript statement the application page embeds. The viewer id is a bare number when
// it consists of digits and a quoted string otherwise. The "secret" is the first ten hex digits of
// an MD5 over the auth key followed by socialSecret0; swapping the two would give another value.
std::string VkAppParams(const Account& account, const Secrets& secrets) {
    const std::string viewer =
        IsNumber(account.viewerId) ? account.viewerId : "\"" + account.viewerId + "\"";
    return "var params = {\"api_id\":1979194,\"viewer_id\":" + viewer +
           ",\"viewer_type\":0,\"auth_key\":\"" + account.authKey + "\",\"secret\":\"" +
           Md5Hex(account.authKey + secrets.socialSecret0).substr(0, 10) +
           "\",\"is_app_user\":1,\"language\":0};";
}

}  // namespace

// The path is compared without its query, and every verb but POST counts as a page view. The
// sign-in is the only POST answered here.
Reply HandleVkSite(ServiceContext& context, const RecordedRequest& request) {
    if (request.verb != "POST" && request.path == "/") {
        Reply reply = VkPage("ВКонтакте", "<div id=\"index\">Добро пожаловать</div>");
        // A language cookie only; visiting the front page opens no session.
        reply.headers.emplace_back("Set-Cookie", "remixlang=0; Path=/");
        return reply;
    }
    if (request.verb != "POST" && request.path == "/app1979194") {
        const Account* account = Session(context, 0, request);
        // A visitor without a session still gets a 200 page, but one without the params statement.
        if (account == nullptr) {
            return VkPage("Камора",
                          "<div class=\"login_box\">Чтобы просматривать эту "
                          "страницу, нужно зайти на сайт.</div>");
        }
        return VkPage("Камора",
                      "<div id=\"app_container\"></div>\n<script type=\"text/javascript\">\n" +
                          VkAppParams(*account, context.options.secrets) + "\n</script>");
    }
    if (request.verb == "POST" && request.path == "/login.php") {
        return VkSignIn(context, request);
    }
    return NotFound();
}

Reply HandleVkLogin(ServiceContext& context, const RecordedRequest& request) {
    // The query is compared as a whole, so an extra parameter beside act=login ends in NotFound.
    if (request.verb == "POST" && request.path == "/" && request.query == "act=login") {
        return VkSignIn(context, request);
    }
    return NotFound();
}

// The checks run in a fixed order: address, signature, method, then a prepared failure. A badly
// signed call thus gets error 4 even when its method is unknown as well.
Reply HandleVkApi(ServiceContext& context, const RecordedRequest& request) {
    if (request.verb != "POST" || request.path != "/api.php") {
        return NotFound();
    }
    // The request names no viewer; the signature tells whose it is.
    const std::string sig = request.Field("sig");
    const Account* caller = nullptr;
    // The viewer id is part of the signed text, so the base is rebuilt for each VKontakte account
    // and the first one whose MD5 equals sig is the caller. An empty sig matches nobody.
    for (const Account& a : context.accounts.All()) {
        if (a.portal == 0 && !sig.empty() &&
            Md5Hex(SocialSignatureBase(a.viewerId, request.fields, context.options.secrets, 0)) ==
                sig) {
            caller = &a;
            break;
        }
    }
    if (caller == nullptr) {
        return JsonError(4, "Incorrect signature");
    }
    if (request.Field("method") != "getAppFriends") {
        return JsonError(3, "Unknown method passed");
    }
    // Asked only once signature and method have passed, so a call refused earlier never reaches
    // TakeFailure.
    if (const auto failure = context.TakeFailure(ListRequest::Friends)) {
        return FriendsFailure(*failure);
    }
    // Digit-only ids go out as numbers inside a "response" object; the Moi Mir interface instead
    // sends a plain array of strings.
    return Json(R"({"response":)" + FriendsArray(context.accounts.Friends(*caller), true) + "}");
}

Reply HandleMoiMirSite(ServiceContext& context, const RecordedRequest& request) {
    if (request.verb != "POST" && request.path == "/") {
        return MoiMirPage("Мой Мир", "<div id=\"main\">Мой Мир@Mail.Ru</div>");
    }
    if (request.verb != "POST" && request.path == "/apps/552078") {
        const Account* account = Session(context, 1, request);
        if (account == nullptr) {
            return MoiMirPage("Камора", "<div class=\"auth\">Войдите, чтобы играть.</div>");
        }
        // The launch parameters ride in the frame's query string. The session key is issued
        // against the world's clock, the same clock HandleMoiMirApi uses to judge expiry, and it
        // is what later names the caller there.
        const std::string src = context.baseUrl(Service::MoiMirSite) +
                                "/app/552078/?app_id=552078&vid=" + account->viewerId +
                                "&authentication_key=" + account->authKey + "&session_key=" +
                                context.accounts.IssueSessionKey(*account, context.world.NowMs()) +
                                "&is_app_user=1&window_id=CometName_1";
        return MoiMirPage("Камора", "<iframe id=\"app-canvas\" src=\"" + src +
                                        "\" width=\"760\" height=\"1200\"></iframe>");
    }
    return NotFound();
}

Reply HandleMoiMirAuth(ServiceContext& context, const RecordedRequest& request) {
    if (request.verb != "POST" || request.path != "/cgi-bin/auth") {
        return NotFound();
    }
    // The form sends the mailbox name and its domain as separate fields, while FindByLogin is
    // given the two joined by "@".
    const Account* account = context.accounts.FindByLogin(
        1, request.Field("Login") + "@" + request.Field("Domain"), request.Field("Password"));
    if (account == nullptr) {
        return MoiMirPage("Ошибка", "<div class=\"error\">Неверное имя или пароль</div>");
    }
    Reply reply = MoiMirPage("Мой Мир", "<div>OK</div>");
    SetSessionCookie(reply, kMoiMirCookie, context.accounts.OpenSession(*account));
    return reply;
}

// Unlike the VKontakte interface, the session key already names the caller, so the signature is
// checked against one account and no search is needed.
Reply HandleMoiMirApi(ServiceContext& context, const RecordedRequest& request) {
    if (request.verb != "POST" || request.path != "/platform/api") {
        return NotFound();
    }
    const std::string sessionKey = request.Field("session_key");
    const Account* caller = context.accounts.FindBySessionKey(sessionKey);
    if (caller == nullptr) {
        return JsonError(102, "Invalid session key");
    }
    // Unknown and expired keys share code 102; only the message tells them apart.
    if (context.accounts.SessionKeyExpired(sessionKey, context.world.NowMs())) {
        return JsonError(102, "Session key expired");
    }
    const std::string base =
        SocialSignatureBase(caller->viewerId, request.fields, context.options.secrets, 1);
    // Md5Hex gives lowercase digits and the comparison is exact, so a signature in capitals is
    // refused, as is an empty one.
    if (request.Field("sig").empty() || Md5Hex(base) != request.Field("sig")) {
        return JsonError(4, "Incorrect signature");
    }
    if (request.Field("method") != "friends.getAppUsers") {
        return JsonError(3, "Unknown method passed");
    }
    if (const auto failure = context.TakeFailure(ListRequest::Friends)) {
        return FriendsFailure(*failure);
    }
    return Json(FriendsArray(context.accounts.Friends(*caller), false));
}

// Joins viewer id, sorted lines and secret without separators. For viewer 5, fields b=2, A=1 and
// sig=x, and secret S the base is 5A=1b=2S. The values are the decoded ones, and QuoteLine is not
// applied.
std::string SocialSignatureBase(const std::string& viewerId, const Fields& fields,
                                const Secrets& secrets, int portal) {
    std::string base = viewerId;
    // Sorting makes the result independent of the order in the form; sig is left out because it
    // cannot be part of what it signs.
    for (const std::string& line : SortedLines(fields, "sig")) {
        base += line;
    }
    // Portal 0 takes the VKontakte secret, any other value the Moi Mir one.
    return base + (portal == 0 ? secrets.socialSecret0 : secrets.socialSecret1);
}

}  // namespace kamora::sim
