/*
 * Returns the given id unchanged, with no process lookup.
 */
#include "bot_process.h"

namespace kamora::test {

qint64 BotProcessId(qint64 pid) {
    return pid;
}

}  // namespace kamora::test
