// The lines a bot writes with "--events", as its supervisor reads them: any
// bytes, no crash; whatever reads as an event writes back as a line that
// reads as the same event.

#include "store/bot_events.h"
#include "fuzz/fuzz_support.h"

namespace {

using kamora::BotEvent;
using kamora::EventLine;
using kamora::ParseEventLine;

bool Same(const BotEvent& a, const BotEvent& b) {
    return a.kind == b.kind && a.time == b.time && a.pid == b.pid && a.version == b.version &&
           a.login == b.login && a.portal == b.portal && a.text == b.text && a.next == b.next &&
           a.energy == b.energy && a.today == b.today && a.failing == b.failing &&
           a.since == b.since && a.exitCode == b.exitCode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = kamora::fuzz::Bytes(data, size);
    const std::optional<BotEvent> event = ParseEventLine(bytes);
    if (!event) {
        return 0;
    }
    const QByteArray line = EventLine(*event);
    KAMORA_FUZZ_CHECK(!line.contains('\n'));
    const std::optional<BotEvent> again = ParseEventLine(line);
    KAMORA_FUZZ_CHECK(again.has_value());
    KAMORA_FUZZ_CHECK(Same(*event, *again));
    return 0;
}
