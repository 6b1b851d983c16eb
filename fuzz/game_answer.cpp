// The test whether a game server's body is the game's answer, on bodies read
// one character per byte as the game client reads them.

#include <iterator>

#include "common/cp1251.h"
#include "fuzz/fuzz_support.h"
#include "game/game_answer.h"

namespace {

using kamora::IsGameAnswer;

const char* const kNames[] = {"cities", "city",   "missions",     "energy",
                              "office", "result", "timetoprofit", "error"};

QString WithoutTags(QString text) {
    return text.replace(u'<', u'[');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const QString name = QString::fromLatin1(
        kNames[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)]);
    const auto cut = in.ConsumeIntegral<std::uint16_t>();
    const QString text =
        kamora::FromCp1251(kamora::fuzz::Bytes(in.ConsumeRemainingBytes<std::uint8_t>()));

    const bool answer = IsGameAnswer(text);
    // Without a "<" there is no markup at all.
    KAMORA_FUZZ_CHECK(!answer || text.contains(u'<'));

    // One whole element among text without tags is an answer; a page tag
    // beside it makes it none.
    const QString plain = WithoutTags(text);
    const QString before = plain.left(cut % (plain.size() + 1));
    const QString after = plain.mid(before.size());
    const QString element = u'<' + name + u'>' + after + QStringLiteral("</") + name + u'>';
    KAMORA_FUZZ_CHECK(IsGameAnswer(before + element));
    KAMORA_FUZZ_CHECK(!IsGameAnswer(before + element + QStringLiteral("<html>")));
    KAMORA_FUZZ_CHECK(!IsGameAnswer(QStringLiteral("<!DOCTYPE html>") + element));
    return 0;
}
