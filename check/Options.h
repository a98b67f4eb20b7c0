#pragma once
// The check program's command line.

#include <optional>
#include <string>
#include <vector>

namespace dwindle::check {

struct Options {
    std::string settingsFile;           // the settings file to read
    std::optional<std::string> tsvFile; // "-" for standard output
    int jobs = 0;                       // worker threads; 0: one per core
    // Run's first write tried in a transaction of its own, then rolled back
    // (WriteTrial.h).
    bool tryWrite = false;
    // The whole run rehearsed, every write made and read back in a
    // transaction of its own, then rolled back (WriteTrial.h).
    bool rehearse = false;
    // --try-write and --rehearse write even where a trigger would leave
    // something that their rollback does not undo (LastingEffects.h), and
    // count it; without it they make no write there.
    bool leaveTraces = false;
    // Instead of the report, one line of numbers for a script, such as the
    // benchmark that sets the run's expected time beside a measured run
    // (Report.h, writeEstimate).
    bool estimate = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program's name; settingsFile starts as
// defaultSettings. A wrong argument raises std::invalid_argument with the
// text to show.
Options parseOptions(const std::vector<std::string>& args, const std::string& defaultSettings);

// The usage text for --help.
std::string usageText(const std::string& defaultSettings);

} // namespace dwindle::check
