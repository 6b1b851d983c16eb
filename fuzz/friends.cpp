// The friends answer of either network's REST interface.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <iterator>

#include "fuzz/fuzz_support.h"
#include "social/sign_in.h"

namespace {

using kamora::ParseFriendsAnswer;

// Only ids of ASCII digits go into signed game requests.
bool IsDigitId(const QString& id) {
    return !id.isEmpty() &&
           std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QStringList DigitIds(const QStringList& ids) {
    QStringList kept;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(kept), IsDigitId);
    return kept;
}

// Ids as numbers, with and without the "response" wrapper.
void CheckNumberIds(FuzzedDataProvider& in) {
    // Doubles hold every whole number up to 2^53 exactly.
    constexpr qint64 kExact = qint64{1} << 53;
    const int count = in.ConsumeIntegralInRange(0, 12);
    QJsonArray numbers;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        const qint64 id = in.ConsumeIntegralInRange(-kExact, kExact);
        numbers.append(id);
        expected.append(QString::number(id));
    }
    const QString bare = QString::fromUtf8(QJsonDocument(numbers).toJson());
    const QString wrapped = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("response"), numbers}}).toJson());
    KAMORA_FUZZ_CHECK(ParseFriendsAnswer(bare) == DigitIds(expected));
    KAMORA_FUZZ_CHECK(ParseFriendsAnswer(wrapped) == DigitIds(expected));
}

// A JSON string literal as RFC 8259 writes one. The answers below are written
// by hand: with thousands of ids, building them as QJsonArray and QJsonDocument
// took more than half of this target's time under the sanitizers.
void AppendJsonString(QByteArray& out, const QString& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

void CheckTextIds(const QStringList& texts) {
    QByteArray json = R"({"response":[)";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            json += ',';
        }
        AppendJsonString(json, texts[i]);
    }
    json += "]}";
    const QString answer = QString::fromUtf8(json);
    QStringList skipped;
    KAMORA_FUZZ_CHECK(ParseFriendsAnswer(answer, nullptr, &skipped) == DigitIds(texts));
    const QSet<QString> given(texts.begin(), texts.end());
    KAMORA_FUZZ_CHECK(QSet<QString>(skipped.begin(), skipped.end()).size() == skipped.size());
    for (const QString& id : skipped) {
        KAMORA_FUZZ_CHECK(!IsDigitId(id) && given.contains(id));
        KAMORA_FUZZ_CHECK(!kamora::SkippedFriendIdLine(id).contains(u'\n'));
    }
}

void CheckErrorText(const QString& message) {
    QByteArray json = R"({"error":{"error_code":5,"error_msg":)";
    AppendJsonString(json, message);
    json += "}}";
    QString text;
    KAMORA_FUZZ_CHECK(!ParseFriendsAnswer(QString::fromUtf8(json), &text));
    KAMORA_FUZZ_CHECK(text == message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString answer =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    if (const auto ids = ParseFriendsAnswer(answer, &error)) {
        KAMORA_FUZZ_CHECK(error.isEmpty());
        KAMORA_FUZZ_CHECK(DigitIds(*ids) == *ids);
    }

    FuzzedDataProvider in(data, size);
    CheckNumberIds(in);
    const QString text = kamora::fuzz::Utf8(in.ConsumeRemainingBytesAsString());
    CheckTextIds(text.split(u'\n'));
    CheckErrorText(text);
    return 0;
}
