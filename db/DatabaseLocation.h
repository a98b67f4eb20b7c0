#pragma once
// Where the settings file tells the program to find the database: the
// "SERVER" and "PATH" values of its "[PAXTOR]" section, read afresh on every
// call. The window's Connect and the terminal programs read them this way.

#include <optional>
#include <string>

namespace dwindle {

// The settings file's name, in the settings folder, and where in it the
// database is named: its section and keys.
inline constexpr const char* kSettingsFileName = "paxtor.ini";
inline constexpr const char* kSettingsSection = "PAXTOR";
inline constexpr const char* kServerKey = "SERVER";
inline constexpr const char* kPathKey = "PATH";

struct DatabaseLocation {
    std::string server; // "127.0.0.1", "host/3050", "[::1]"; empty when missing
    std::string path;   // a file path or an alias; empty when missing

    // The connection string as Connect composes it: server, ":" and path,
    // used as given.
    std::string connectionString() const { return server + ":" + path; }
};

// Reads both values; a missing file, section or key gives an empty value.
DatabaseLocation readDatabaseLocation(const std::string& settingsFile);

// What keeps the settings file from naming a database, as one sentence, or
// nothing when it has a [PAXTOR] section with SERVER and PATH, both given:
// the file cannot be read (the system's reason), it is empty, it is UTF-16
// text (or holds NUL bytes), it has no [PAXTOR] section (the sections it
// has), a key is missing (the keys the section has) or its value is empty.
// The terminal programs say it before they connect, where the window's
// Connect would only meet the server's "I/O error ... for file ':'".
std::optional<std::string> settingsProblem(const std::string& settingsFile);

} // namespace dwindle
