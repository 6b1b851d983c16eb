// Telegram's Bot API answers as the notifier reads them: the status (first
// two bytes of the input), the body (the rest), the updates of a result and
// the commands in their texts.

#include <algorithm>
#include <iterator>

#include "fuzz/fuzz_support.h"
#include "notify/bot_api_answer.h"
#include "notify/command_reader.h"

namespace {

const int kStatuses[] = {0, 200, 400, 401, 403, 404, 409, 429, 500, 502};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kamora;
    if (size < 1) {
        return 0;
    }
    const int status = kStatuses[data[0] % std::size(kStatuses)];
    const BotApiAnswer answer = ReadBotApiAnswer(status, kamora::fuzz::Bytes(data + 1, size - 1));
    KAMORA_FUZZ_CHECK(answer.Ok() == (answer.error == BotApiError::None));
    KAMORA_FUZZ_CHECK(answer.Ok() ? status == 200 : true);
    // A limit always waits, and never for more than an hour.
    KAMORA_FUZZ_CHECK(answer.error != BotApiError::TooManyRequests ||
                      (answer.retryAfterSeconds >= 1 && answer.retryAfterSeconds <= 3600));
    KAMORA_FUZZ_CHECK(!BotApiErrorText(answer.error).isEmpty());
    qint64 last = -1;
    for (const BotUpdate& update : ReadUpdates(answer.result)) {
        KAMORA_FUZZ_CHECK(update.updateId >= 0);
        last = std::max(last, update.updateId);
        const ParsedCommand command = ParseCommand(update.text);
        KAMORA_FUZZ_CHECK(command.argument.size() <= 200);
    }
    (void)last;
    return 0;
}
