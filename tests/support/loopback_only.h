#pragma once
// Every test, benchmark and soak keeps to this machine: the bots they run,
// in this process or started as programs (which inherit the environment),
// refuse any service elsewhere instead of reaching a built-in address.

#include <QtGlobal>

#include "common/service_config.h"

namespace kamora::test {

inline void KeepToThisMachine() {
    qputenv(kLoopbackOnlyVariable, "1");
}

}  // namespace kamora::test
