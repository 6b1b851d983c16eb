#pragma once
// What a bot's exit code means to its supervisor: an end it asked for, a
// fault that a new start may cure, or one that needs the player, with the
// reason said to the player in Russian.

#include <QString>

namespace kamora {

enum class ExitKind {
    Stopped,        // a polite stop
    Fault,          // crashed, killed, or a start that failed: start it again
    NeedsPlayer,    // the same start would end the same way
    RunsElsewhere,  // another bot holds the folder
};

struct ExitMeaning {
    ExitKind kind = ExitKind::Fault;
    QString reason;  // for NeedsPlayer: why, in Russian
};

// `crashed`: the process did not end by itself (killed, a crash).
ExitMeaning MeaningOfExit(int exitCode, bool crashed);

}  // namespace kamora
