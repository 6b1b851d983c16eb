#pragma once
// Telegram's Bot API as the sim plays it: one bot token, the player's chat
// and a stranger's, sendMessage and getUpdates with long polling. A wrong
// token answers 401, an unknown chat 400, a planned limit 429 with
// retry_after; a newer getUpdates ends one still waiting with 409, as
// Telegram does. Outages are the server's ordinary faults.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/services.h"

namespace kamora::sim {

struct BotApiOptions {
    std::string token = "7012345678:AAF-simTokenQ1w2E3r4T5y6U7i8O9p0aSdFg";
    std::int64_t playerChat = 424242;
    std::int64_t strangerChat = 777001;
};

struct SentMessage {
    std::int64_t realMs = 0;
    std::int64_t chatId = 0;
    std::string text;
};

struct BotUpdateIn {
    std::int64_t chatId = 0;
    std::int64_t fromId = 0;
    std::string text;
    std::int64_t date = 0;  // Unix seconds; 0: now
};

class BotApiWorld {
  public:
    explicit BotApiWorld(BotApiOptions options) : options_(std::move(options)) {}

    const BotApiOptions& Options() const { return options_; }
    Reply Handle(const RecordedRequest& request, std::int64_t realMs);

    std::vector<SentMessage> Messages() const;
    void ClearMessages();
    void AddUpdate(const BotUpdateIn& update);
    // The next `count` sendMessage calls answer 429 with this retry_after.
    void LimitNext(int count, int retryAfterSeconds);
    // getUpdates calls answered so far, and how many wait now.
    int PollsAnswered() const;
    // Wakes every waiting getUpdates (the sim stops); Start lets them wait again.
    void Stop();
    void Start();

  private:
    Reply SendMessage(const std::string& body, std::int64_t realMs);
    Reply GetUpdates(const std::string& body);

    BotApiOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SentMessage> messages_;
    struct Update {
        std::int64_t id = 0;
        BotUpdateIn in;
    };
    std::vector<Update> updates_;
    std::int64_t nextUpdateId_ = 1000;
    int limitCount_ = 0;
    int limitRetryAfter_ = 0;
    std::uint64_t pollGeneration_ = 0;
    int pollsAnswered_ = 0;
    bool stopping_ = false;
};

}  // namespace kamora::sim
