#include "DatabaseLocation.h"

#include "IniFile.h"

namespace dwindle {

DatabaseLocation readDatabaseLocation(const std::string& settingsFile)
{
    // The settings object only reads, and is released however this ends.
    const TIniFile ini(settingsFile);
    return {ini.ReadString(kSettingsSection, kServerKey, ""), ini.ReadString(kSettingsSection, kPathKey, "")};
}

} // namespace dwindle
