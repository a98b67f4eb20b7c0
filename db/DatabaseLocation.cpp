/*
 * Reads the database's server and path from the settings file, and says in one sentence why a file
 * cannot name a database. settingsProblem checks in order: the file is readable, not blank, not
 * UTF-16 and holds no NUL, then the section, then each key and its value, and stops at the first
 * problem. readDatabaseLocation reads both values without these checks.
 */
#include "DatabaseLocation.h"

#include "IniFile.h"
#include "core/Text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace dwindle {

namespace {

constexpr const char* kSection = kSettingsSection;
constexpr const char* kKeys[] = {kServerKey, kPathKey};

// Joins names with commas, each wrapped in open and close: {"A", "B"} with "[" and "]" gives "[A],
// [B]".
std::string listed(const std::vector<std::string>& names, const char* open, const char* close)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + std::string(open) + name + close;
    return text;
}

} // namespace

std::optional<std::string> settingsProblem(const std::string& settingsFile)
{
    const std::string file = "the settings file " + settingsFile;
    std::ifstream in(settingsFile, std::ios::binary);
    if (!in)
        return "cannot read " + file + ": " + std::strerror(errno);
    // A settings file is a few lines; its start tells its encoding.
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad())
        return "cannot read " + file + ": " + std::strerror(errno);
    // gcount keeps only what was read, so a file shorter than 64 KiB trims the buffer to its own
    // length.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.find_first_not_of(" \t\r\n") == std::string::npos)
        return file + " is empty: it needs a [" + kSection + "] section with " + kServerKey + "= and " + kPathKey +
               "= lines";
    // A byte-order mark at offset zero, in either byte order, marks UTF-16; ASCII text in UTF-16
    // without a mark still shows its zero bytes.
    const bool utf16Mark = head.rfind("\xFF\xFE", 0) == 0 || head.rfind("\xFE\xFF", 0) == 0;
    if (utf16Mark || head.find('\0') != std::string::npos)
        return file + " is UTF-16 text (or holds NUL bytes), which Dwindle does not read: save it as plain "
                      "text (UTF-8 or ASCII)";

    const TIniFile ini(settingsFile);
    const std::vector<std::string> sections = ini.ReadSections();
    bool hasSection = false;
    for (const std::string& s : sections)
        hasSection = hasSection || sameText(s, kSection);
    if (!hasSection)
        return file + " has no [" + kSection + "] section" +
               (sections.empty() ? std::string(" (it has no section at all)")
                                 : " (it has " + listed(sections, "[", "]") + ")");
    // SERVER is checked before PATH, so a file lacking both reports only SERVER.
    for (const char* key : kKeys) {
        if (!ini.ValueExists(kSection, key)) {
            const std::vector<std::string> keys = ini.ReadSection(kSection);
            return file + " has no " + key + " key in its [" + kSection + "] section" +
                   (keys.empty() ? std::string(" (the section is empty)")
                                 : " (the keys there: " + listed(keys, "", "") + ")");
        }
        // A key that is present but has no value passes ValueExists and is caught here.
        if (ini.ReadString(kSection, key, "").empty())
            return file + " gives " + key + " an empty value in its [" + kSection + "] section";
    }
    return std::nullopt;
}

DatabaseLocation readDatabaseLocation(const std::string& settingsFile)
{
    // The settings object only reads, and is released however this ends.
    const TIniFile ini(settingsFile);
    return {ini.ReadString(kSettingsSection, kServerKey, ""), ini.ReadString(kSettingsSection, kPathKey, "")};
}

} // namespace dwindle
