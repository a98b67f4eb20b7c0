#pragma once
// What the program entry hands to the window library (runDwindle, Startup.h):
// the fixed places that the build decided, and hooks for test programs. The
// program reads no environment variable and no argument; everything comes
// from here.

#include <functional>
#include <optional>
#include <string>

namespace dwindle {

struct DwindleConfig {
    // The folder that holds "paxtor.ini".
    std::string settingsDir = "/etc";
    // The file name handed to dlopen when the window creates its connection;
    // empty: the one the program was built with (DWINDLE_FBCLIENT).
    std::string clientLibrary;
    // The longest wait of an update on a row that another user holds, in
    // seconds; empty: the program's own (15 s). Tests shorten it.
    std::optional<int> lockTimeoutSeconds;
    // The worker threads that make the run's pictures ahead of their turn;
    // empty: one per core beyond the window's own (run/Runner.h). Tests and
    // the benchmark set it.
    std::optional<int> runWorkers;
    // Called once the application object exists, before anything else runs.
    // The program passes none; a test program uses it to start what answers
    // the message boxes (the start-up failure box among them).
    std::function<void()> onApplicationCreated;
};

} // namespace dwindle
