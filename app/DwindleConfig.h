#pragma once
// What the program entry hands to the window library: the fixed places that
// the build decided, and a hook for test programs. The program reads no
// environment variable and no argument; everything comes from here.

#include <functional>
#include <optional>
#include <string>

namespace dwindle {

// The client library file name this library was built with (DWINDLE_FBCLIENT).
const char* DefaultClientLibrary() noexcept;

struct DwindleConfig {
    // The folder that holds "paxtor.ini".
    std::string settingsDir = "/etc";
    // The file name handed to dlopen when the window creates its connection.
    std::string clientLibrary = DefaultClientLibrary();
    // The longest wait of an update on a row that another user holds, in
    // seconds; empty: the program's own (15 s). Tests shorten it.
    std::optional<int> lockTimeoutSeconds;
    // Called once the application object exists, before anything else runs.
    // The program passes none; a test program uses it to start what answers
    // the message boxes (the start-up failure box among them).
    std::function<void()> onApplicationCreated;
};

// The program's exit codes.
inline constexpr int kExitNormal = 0;
// The window could not be created; the "Application Error" box named the failure.
inline constexpr int kExitStartupFailed = 1;
// The commit at the program's end failed: the transaction was rolled back, so
// nothing written during this run of the program is in the database. The
// server's message was shown first.
inline constexpr int kExitCommitFailed = 2;

// The whole program: creates the application and the window, runs the message
// loop and ends the window. Returns one of the exit codes above. Only argv[0]
// is looked at: the program takes no argument, and Qt's own options
// (-style, -platform, ...) are not obeyed either.
int runDwindle(int argc, char** argv, const DwindleConfig& config);

} // namespace dwindle
