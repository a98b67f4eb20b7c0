#pragma once
// The restore program's command line, and where its --from names the copy.

#include "db/DatabaseLocation.h"

#include <optional>
#include <string>
#include <vector>

namespace dwindle::restore {

struct Options {
    std::string settingsFile;           // the settings file naming the live database
    std::string from;                   // the copy from before the run, as given
    std::optional<std::string> tsvFile; // "-" for standard output
    // The picture ids to look at, as the plan shows them (PictureId::text());
    // none: every id.
    std::vector<std::string> ids;
    // Ids to restore even where IMAGES holds neither the copy's picture nor
    // what Run writes for it.
    std::vector<std::string> overwrite;
    int jobs = 0;       // worker threads; 0: one per core beyond the reader's
    bool apply = false; // write; otherwise only the plan
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program's name; settingsFile starts as
// defaultSettings. A wrong argument (or none for --from) raises
// std::invalid_argument with the text to show.
Options parseOptions(const std::vector<std::string>& args, const std::string& defaultSettings);

// The usage text for --help.
std::string usageText(const std::string& defaultSettings);

// The copy's location from --from: "server:path" (the server as the
// settings' SERVER writes one: "host", "host/3051", "[::1]", "[::1]/3051")
// as given; a path ("/var/backups/hr-copy.fdb") or an alias ("hr_copy") on
// the live database's server. A name whose first colon follows a slash is a
// path (a path never holds a server).
DatabaseLocation copyLocation(const std::string& from, const DatabaseLocation& live);

} // namespace dwindle::restore
