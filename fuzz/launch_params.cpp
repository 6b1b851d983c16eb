// The launch parameters in the application page of either network.

#include "fuzz/fuzz_support.h"
#include "social/sign_in.h"

namespace {

// A value as the page carries it: letters, digits and a few marks, never
// empty.
QString TokenOf(const std::string& raw) {
    QString token;
    for (const char c : raw) {
        if (QChar::isLetterOrNumber(static_cast<uchar>(c)) && static_cast<uchar>(c) < 128) {
            token.append(QLatin1Char(c));
        } else if (c == '_' || c == '-' || c == '.') {
            token.append(QLatin1Char(c));
        }
    }
    return token.isEmpty() ? QStringLiteral("1") : token;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Any portal but 0 reads the Moi Mir way.
    const int portal = in.ConsumeIntegralInRange(-1, 2);
    const QString viewerId = TokenOf(in.ConsumeRandomLengthString(24));
    const QString authKey = TokenOf(in.ConsumeRandomLengthString(40));
    const QString sessionKey = TokenOf(in.ConsumeRandomLengthString(40));
    const QString page = kamora::fuzz::Utf8(in.ConsumeRemainingBytesAsString());

    if (const auto found = kamora::FindLaunchParams(page, portal)) {
        KAMORA_FUZZ_CHECK(!found->ViewerId.isEmpty() && !found->AuthKey.isEmpty());
    }

    // Parameters at the start of the page are found whatever follows them.
    const bool vk = portal == 0;
    const QString lead =
        vk ? QStringLiteral("\"viewer_id\":%1,\"auth_key\":\"%2\",").arg(viewerId, authKey)
           : QStringLiteral("vid=%1&authentication_key=%2&session_key=%3&")
                 .arg(viewerId, authKey, sessionKey);
    const auto found = kamora::FindLaunchParams(lead + page, portal);
    KAMORA_FUZZ_CHECK(found.has_value());
    KAMORA_FUZZ_CHECK(found->ViewerId == viewerId);
    KAMORA_FUZZ_CHECK(found->AuthKey == authKey);
    KAMORA_FUZZ_CHECK(found->SessionKey == (vk ? QString() : sessionKey));
    return 0;
}
