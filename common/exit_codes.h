#pragma once
// How the programs end, as a number: what a unit, a script or the accounts'
// supervisor reads to tell a stop from a fault and a fault from one that
// needs the player (the window uses 0, 1, 2 and 6 of them).

namespace kamora {

enum ExitCode : int {
    kExitOk = 0,
    kExitUnusable = 1,        // no display, kamora.ini refused, options.ini or key store unusable
    kExitUsage = 2,           // bad command line
    kExitNoCredentials = 3,   // no login or password, or an unusable login or network
    kExitLaunchParams = 4,    // the application page had no launch parameters
    kExitVersionRefused = 5,  // the publisher has a newer version
    kExitFolderTaken = 6,     // another bot runs in this folder
    kExitStartFailed = 7,     // an error ended the start sequence
};

}  // namespace kamora
