#pragma once
// A service of the sim away for good (until cleared): every request to it
// answered 502, or as `kind` says. The day benchmarks' outages.

#include "sim/sim_server.h"

namespace kamora::bench {

inline sim::Fault Outage(sim::Service service, sim::FaultKind kind) {
    sim::Fault fault;
    fault.service = service;
    fault.kind = kind;
    fault.count = -1;
    fault.status = 502;
    return fault;
}

}  // namespace kamora::bench
