#pragma once
// The settings file as the check reads it before it connects: where the
// window's Connect would only meet the server's "I/O error ... for file ':'",
// the check names the file and what is wrong with it.

#include <optional>
#include <string>

namespace dwindle::check {

// What keeps the settings file from naming a database, as one sentence, or
// nothing when it has a [PAXTOR] section with SERVER and PATH, both given:
// the file cannot be read (the system's reason), it is empty, it is UTF-16
// text (or holds NUL bytes), it has no [PAXTOR] section (the sections it
// has), a key is missing (the keys the section has) or its value is empty.
std::optional<std::string> settingsProblem(const std::string& settingsFile);

} // namespace dwindle::check
