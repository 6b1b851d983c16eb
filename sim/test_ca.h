#pragma once
// A certificate authority of the moment for the sim's https services: made at
// run time with the openssl program, valid for two days, its key thrown away
// once the services' certificate (for 127.0.0.1 and localhost) is signed.
// Nothing of it is kept in the sources, and only a client configured for this
// sim (kamora.ini's CaFile) trusts it.

#include <optional>
#include <string>

#include "sim/sim_server.h"

namespace kamora::sim {

// Writes the files into `folder` (which must exist). nullopt, with the reason
// in `error`, when openssl is missing or fails.
std::optional<TlsFiles> MakeTestAuthority(const std::string& folder, std::string& error);

}  // namespace kamora::sim
