// Game servers 0 and 1: POST /kamora/universal.php?<method> with a signed form.
#include "sim/services.h"
#include "sim/wire.h"

namespace kamora::sim {

namespace {

Reply GameAnswer(std::string body) {
    // No charset on purpose: the program reads game answers as windows-1251,
    // one character per byte, and turns city names back into UTF-8 itself.
    return Reply{200, "text/html", std::move(body), {}};
}

}  // namespace

// The order is part of the signature: user, the sorted and quoted lines, gameSecretA, the portal's
// social secret, gameSecretB. Any difference changes the MD5, and HandleGame refuses the request.
std::string GameSignatureBase(const Fields& fields, const Secrets& secrets, int portal) {
    std::string base = FieldValue(fields, "user");
    for (const std::string& line : SortedLines(fields, "sig")) {
        base += QuoteLine(line);
    }
    base += secrets.gameSecretA;
    base += portal == 0 ? secrets.socialSecret0 : secrets.socialSecret1;
    base += secrets.gameSecretB;
    return base;
}

Reply HandleGame(ServiceContext& context, int portal, const RecordedRequest& request) {
    if (request.path != "/kamora/universal.php" || request.verb != "POST") {
        return NotFound();
    }
    const Fields& fields = request.fields;
    const std::string sig = FieldValue(fields, "sig");
    // Refusals from here on travel as ordinary answers with status 200, so a client has to look
    // for <error> in the body.
    if (sig.empty() || Md5Hex(GameSignatureBase(fields, context.options.secrets, portal)) != sig) {
        return GameAnswer("<error>bad signature</error>");
    }
    const std::string user = FieldValue(fields, "user");
    if (context.accounts.FindIssued(user, FieldValue(fields, "key")) == nullptr) {
        return GameAnswer("<error>unknown user</error>");
    }
    if (FieldValue(fields, "method") == "getCities") {
        // A planned failure is taken only after the signature and the user have passed, so a
        // refused request does not use up one of the count. NoAnswer replies with the ServerDown
        // page, ErrorAnswer with a normal reply holding an error.
        if (const auto failure = context.TakeFailure(ListRequest::GetCities)) {
            return *failure == ListFailure::NoAnswer
                       ? ServerDown()
                       : GameAnswer("<error>server is temporarily unavailable</error>");
        }
    }
    // The world gets the user as its own argument and never sees the key or signature. The method
    // stays among these fields as well as being passed separately.
    Fields own;
    for (const auto& field : fields) {
        if (field.first != "user" && field.first != "key" && field.first != "sig") {
            own.push_back(field);
        }
    }
    return GameAnswer(context.world.Handle(user, FieldValue(fields, "method"), own));
}

}  // namespace kamora::sim
