// The whole bot against hostile servers: the start sequence and a few cycles
// of the real Bot, every answer taken from the input (see bot_cycle_input.h
// for its layout). Properties: no crash or sanitizer report; every request is
// one the protocol describes, signed, with values from where they must come;
// a bounded number of requests per cycle; options.ini keeps its keys and has
// daily dates only for answered steps; the log keeps its form; the mission
// table holds what the last list gave.
#include <QCoreApplication>

#include "fuzz/bot_cycle_engine.h"
#include "fuzz/bot_cycle_input.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace kamora::fuzz;

class InputSource final : public AnswerSource {
  public:
    InputSource(const std::uint8_t* data, std::size_t size) : input_(data, size) {}
    Answer Next(const OutgoingRequest& request) override { return NextAnswer(input_, request); }

  private:
    FuzzedDataProvider input_;
};

}  // namespace

// A run allocates and frees a few megabytes. With the default quarantine of
// 256 MB, freed memory came back only after thousands of runs, so nearly every
// allocation touched fresh pages: a third of the time went to page faults. A
// freed block still stays poisoned for the next several runs.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // With TZ unset the C library reads the zone file again on every local
    // time conversion, and the virtual clock converts thousands of times per
    // run. The same zone named once is read once.
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", ":/etc/localtime");
    }
    static QCoreApplication* const app = new QCoreApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputSource source(data, size);
    RunBotCycles(source, ScratchFolder() + QStringLiteral("/bot_cycle"));
    return 0;
}
