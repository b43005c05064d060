#pragma once
// The client's command line.
#include <string>

// The platform web site's web API base that the client uses without "--api".
std::string builtInApiBase();

struct Options {
    std::string ticket;                  // one-time join ticket sent in "join"
    std::string host = "127.0.0.1";      // game server host
    std::string job;                     // job id of the game server
    std::string screenshot;              // PPM written when the time limit is reached
    std::string api = builtInApiBase();  // web API base, never ending in '/'
    int port = 7400;                     // game server UDP port
    double seconds = 0;                  // > 0: each session stops after this long
    int framesAfterLoading = 0;          // > 0 in a timed run: each session stops this many frames
                                         // after its loading screen has gone, if that comes first
    bool demo = false;                   // scripted camera and movement
    int menu = -1;                       // at session start: 2 opens the chat, >= 0 a settings tab
    double zoom = -1;                    // at session start, when >= 0: the camera distance
};

// A run with a time limit: sessions stop by themselves and no message box is shown.
inline bool isTimedRun(const Options& options) {
    return options.seconds > 0;
}

// Reads the options from argv[1..]; unknown arguments are skipped.
Options parseArgs(int argc, char** argv);
