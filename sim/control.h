#pragma once
// The control endpoints on the probe service, for tests that run the sim in
// another process (kamora-sim). Never recorded, never faulted.
//
//   GET  /__sim/requests[?service=NAME]  the record, one JSON object a line:
//        {"seq","time","service","verb","path","query","status",
//         "headers":[[name,value]...],"fields":[[name,value]...],"body",
//         "fault" (a FaultKind name, only when one was applied)}
//        strings carry one character per byte (bytes >= 0x80 as \u0080..\u00ff)
//   POST /__sim/clear-requests
//   POST /__sim/fault   service, match, kind (FaultKind name), count, status, delayMs
//   POST /__sim/random-faults  rate (0 switches off), seed, status, hangMs
//   POST /__sim/clear-faults
//   POST /__sim/world   viewer and any of energy, ideas, timetoprofit, regen
//   POST /__sim/publisher  notice and/or version
//   POST /__sim/fail-next  request (getCities or friends), failure (NoAnswer or
//        ErrorAnswer, default NoAnswer), count (requests, default 1)
//   POST /__sim/add-friend  viewer, id
//   POST /__sim/unlock-city  viewer, id, name (UTF-8), and optionally mission
//        as id, necessaryEnergy, allTick joined by commas
//   POST /__sim/session-lifetime  seconds (Moi Mir session keys; 0: never expire)
//   GET  /__sim/telegram-messages  what the Bot API was sent, one JSON object a
//        line: {"time","chat","text"}
//   POST /__sim/telegram-update  text, chat (default the player's), from
//        (default the chat), date (Unix seconds, default now): a message to the bot
//   POST /__sim/telegram-limit  count, retryAfter: the next sendMessage calls
//        answer 429 with that retry_after
//   POST /__sim/telegram-clear  forgets the messages sent so far
//   GET  /__sim/ini       the kamora.ini text
//   GET  /__sim/accounts  the accounts as a JSON array

#include <optional>
#include <string>

#include "sim/services.h"
#include "sim/sim_server.h"

namespace kamora::sim {

bool IsControlPath(const std::string& path);
Reply HandleControl(SimServer& sim, const RecordedRequest& request);

std::optional<FaultKind> FaultKindFromName(const std::string& name);
std::string FaultKindName(FaultKind kind);
std::string RequestJson(const RecordedRequest& request);
std::string AccountsJson(const std::vector<Account>& accounts);

}  // namespace kamora::sim
