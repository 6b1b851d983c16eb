// ExtractTag on game answers, read one character per byte as the game client
// reads them, with the tag names the program asks for or any other name.

#include <iterator>

#include "common/cp1251.h"
#include "fuzz/fuzz_support.h"
#include "game/extract_tag.h"

namespace {

using kamora::ExtractTag;

const char* const kNames[] = {
    "cities",          "city",    "name",         "id",     "mission",      "missions",
    "necessaryEnergy", "allTick", "completeTick", "energy", "timetoprofit", "error"};

// A text that cannot hold "<name>" or "</name>" for a name without '<'.
QString WithoutTags(QString text) {
    return text.replace(u'<', u'[');
}

// A text that cannot hold any closing tag.
QString WithoutClosingTags(QString text) {
    return text.replace(QStringLiteral("</"), QStringLiteral("<_"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto pick = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames));
    const bool knownName = pick < std::size(kNames);
    const QString name = knownName ? QString::fromLatin1(kNames[pick])
                                   : kamora::fuzz::Utf8(in.ConsumeRandomLengthString(24));
    const auto cut1 = in.ConsumeIntegral<std::uint16_t>();
    const auto cut2 = in.ConsumeIntegral<std::uint16_t>();
    const QString text =
        kamora::FromCp1251(kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>()));

    const QString found = ExtractTag(text, name);
    KAMORA_FUZZ_CHECK(found.isEmpty() || text.contains(found));

    if (knownName) {
        // Between the first opening and the first closing tag, whatever
        // stands before and after them.
        const QString before = WithoutTags(text.left(cut1 % (text.size() + 1)));
        const QString inner = WithoutClosingTags(text.mid(before.size(), cut2));
        const QString after = text.mid(before.size() + inner.size());
        const QString whole =
            before + u'<' + name + u'>' + inner + QStringLiteral("</") + name + u'>' + after;
        KAMORA_FUZZ_CHECK(ExtractTag(whole, name) == inner);
    }
    return 0;
}
