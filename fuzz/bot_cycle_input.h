#pragma once
// The layout of a bot_cycle input: for each request in the order the bot sends
// them, one choice byte, then what that choice reads.
//
//   choice % 8 in 0..4  a well-formed answer of the method's shape, its element
//                       values drawn from the input (see Value), each element
//                       possibly missing, repeated or nested
//   5                   a failure status (one byte: 400 + byte)
//   6                   the connection cut (odd byte) or a time-out (even)
//   7                   raw bytes: a random-length string
//
// When the input has run out every service answers as a healthy one would
// with nothing to give: no city, no mission, no energy, no friend.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <string>

#include "fuzz/bot_cycle_engine.h"

namespace kamora::fuzz {

inline constexpr std::uint8_t kChoiceRaw = 7;

// A small text as ConsumeRandomLengthString reads it back whole.
inline QByteArray EncodeText(const QByteArray& text) {
    QByteArray escaped = text;
    escaped.replace('\\', "\\\\");
    return escaped + "\\ ";
}

// A seed's record for one request answered with exactly these bytes.
inline QByteArray EncodeRaw(const QByteArray& body) {
    return QByteArray(1, static_cast<char>(kChoiceRaw)) + EncodeText(body);
}

inline QByteArray Text(FuzzedDataProvider& in, std::size_t max) {
    const std::string s = in.ConsumeRandomLengthString(max);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// An element value: the numbers at and past the 32-bit limits, signs, blanks,
// words, markup, or free bytes.
inline QByteArray Value(FuzzedDataProvider& in) {
    static const char* const kValues[] = {
        "0",
        "1",
        "-1",
        "7",
        "2147483647",
        "-2147483648",
        "2147483648",
        "-2147483649",
        "4294967296",
        "99999999999999999999",
        "",
        " 5",
        "+5",
        "5 ",
        "1e3",
        "abc",
        "=",
        "a=b",
        "&method=getInfo",
        "1&x=2",
        "\"q\"",
        "%26",
        "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0",
        "<id>3</id>",
        "</city>",
        "\t\r\n",
        "-0",
    };
    constexpr std::size_t kCount = sizeof(kValues) / sizeof(kValues[0]);
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    if (pick < kCount) {
        return QByteArray(kValues[pick]);
    }
    if (pick < 200) {
        return QByteArray::number(in.ConsumeIntegral<qint32>());
    }
    return Text(in, 24);
}

inline void AppendTagged(QByteArray& out, const char* name, const QByteArray& value) {
    out.append('<').append(name).append('>').append(value);
    out.append("</").append(name).append('>');
}

// One element: usually once, sometimes missing, repeated or nested.
inline void AppendElement(QByteArray& out, FuzzedDataProvider& in, const char* name,
                          const QByteArray& value) {
    switch (in.ConsumeIntegral<std::uint8_t>() % 16) {
        case 0:
            return;
        case 1:
            AppendTagged(out, name, value);
            AppendTagged(out, name, Value(in));
            return;
        case 2:
            out.append('<').append(name).append('>');
            AppendTagged(out, name, value);
            out.append("</").append(name).append('>');
            return;
        case 3:
            out.append('<').append(name).append('>').append(value);
            return;
        default:
            AppendTagged(out, name, value);
            return;
    }
}

inline QByteArray Elements(FuzzedDataProvider& in, std::initializer_list<const char*> names) {
    QByteArray out;
    for (const char* name : names) {
        AppendElement(out, in, name, Value(in));
    }
    return out;
}

inline QByteArray GameShape(FuzzedDataProvider& in, const QString& method) {
    const int count = in.ConsumeIntegralInRange(0, 24);
    if (method == QLatin1String("getCities")) {
        QByteArray out = "<cities>";
        for (int i = 0; i < count; ++i) {
            out += "<city>" + Elements(in, {"id", "name"});
            out += in.ConsumeBool() ? QByteArray("<!-- no data in 'mastery' -->")
                                    : QByteArray("<mastery><level>1</level></mastery>");
            out += "</city>";
        }
        return out + "</cities>";
    }
    if (method == QLatin1String("getCityInfo")) {
        QByteArray out = "<city><id>1</id><missions>";
        for (int i = 0; i < count; ++i) {
            out += "<mission>" +
                   Elements(in, {"id", "necessaryEnergy", "allTick", "completeTick"}) +
                   "</mission>";
        }
        return out + "</missions></city>";
    }
    if (method == QLatin1String("getInfo")) {
        return "<info>" + Elements(in, {"level", "money", "energy", "energyMax"}) + "</info>";
    }
    if (method == QLatin1String("doCityAction")) {
        return "<result>" + Elements(in, {"energy", "completeTick", "allTick", "money"}) +
               "</result>";
    }
    if (method == QLatin1String("office")) {
        return "<office>" + Elements(in, {"ideascount"}) + "</office>";
    }
    if (method == QLatin1String("getAllBuildingsRewardsInfo")) {
        return "<rewards>" + Elements(in, {"timetoprofit"}) + "</rewards>";
    }
    return "<result>" + Elements(in, {"result"}) + "</result>";
}

inline QByteArray FriendsShape(FuzzedDataProvider& in) {
    const int count = in.ConsumeIntegralInRange(0, 12);
    QByteArray out = R"({"response":[)";
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out += ',';
        }
        const QByteArray value = Value(in);
        out += in.ConsumeBool() ? value : '"' + value + '"';
    }
    return out + "]}";
}

inline Answer Healthy(const OutgoingRequest& request) {
    Answer answer;
    switch (request.service) {
        case Service::Game:
            answer.body = "<result></result>";
            break;
        case Service::Social:
            answer.body = R"({"response":[]})";
            break;
        case Service::Publisher:
            answer.body =
                request.method == QLatin1String("curver.php") ? QByteArray(kVersion) : QByteArray();
            break;
        case Service::Probe:
        case Service::Unknown:
            break;
    }
    return answer;
}

inline Answer NextAnswer(FuzzedDataProvider& in, const OutgoingRequest& request) {
    if (in.remaining_bytes() == 0) {
        return Healthy(request);
    }
    Answer answer;
    switch (in.ConsumeIntegral<std::uint8_t>() % 8) {
        case 5:
            answer.kind = Answer::Kind::Status;
            answer.status = 400 + in.ConsumeIntegral<std::uint8_t>();
            return answer;
        case 6:
            answer.kind = in.ConsumeIntegral<std::uint8_t>() % 2 == 1 ? Answer::Kind::Cut
                                                                      : Answer::Kind::TimeOut;
            return answer;
        case kChoiceRaw:
            answer.body = Text(in, 4096);
            return answer;
        default:
            break;
    }
    switch (request.service) {
        case Service::Game:
            answer.body = GameShape(in, request.method);
            break;
        case Service::Social:
            answer.body = FriendsShape(in);
            break;
        case Service::Publisher:
            answer = Healthy(request);
            break;
        case Service::Probe:
        case Service::Unknown:
            break;
    }
    return answer;
}

}  // namespace kamora::fuzz
