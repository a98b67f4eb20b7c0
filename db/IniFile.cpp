#include "IniFile.h"

#include "core/Text.h"

#include <fstream>
#include <functional>

namespace dwindle {

namespace {

constexpr std::size_t kLongestValue = 2047; // the profile API's 2048-character buffer, less its terminator

// One line of the file, as the profile rules read it.
struct Line {
    enum Kind { Section, Key } kind;
    std::string name;  // the section's or the key's, blanks dropped
    std::string value; // a key's value, blanks and one pair of quotes dropped, cut to kLongestValue
};

// Calls visit for every section header and key line of the file, in order,
// until it returns false. Lines of neither kind (comments, stray text) are
// passed over. A missing file has no lines.
void readLines(const std::string& fileName, const std::function<bool(const Line&)>& visit)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return;
    bool firstLine = true;
    std::string line;
    while (std::getline(file, line)) {
        if (firstLine && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3); // a UTF-8 mark left by an editor
        firstLine = false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string text = trimmed(line);
        if (!text.empty() && text.front() == '[') {
            const auto close = text.find(']');
            if (!visit(Line{Line::Section,
                            trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1)),
                            {}}))
                return;
            continue;
        }
        const auto eq = text.find('=');
        if (eq == std::string::npos)
            continue; // not a key line: comments and stray text
        std::string value = trimmed(text.substr(eq + 1));
        // One pair of matching quotes around the whole value is dropped, as
        // the profile API does.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (value.size() > kLongestValue)
            value.resize(kLongestValue);
        if (!visit(Line{Line::Key, trimmed(text.substr(0, eq)), std::move(value)}))
            return;
    }
}

// Calls visit for every key line of the first section of that name, the one
// the profile API searches (a later section of the same name is not looked
// at), until it returns false.
void readSectionKeys(const std::string& fileName, const std::string& section,
                     const std::function<bool(const Line&)>& visit)
{
    const std::string wanted = trimmed(section);
    bool inSection = false;
    bool sectionSeen = false;
    readLines(fileName, [&](const Line& line) {
        if (line.kind == Line::Section) {
            if (sectionSeen)
                return false;
            inSection = sameText(line.name, wanted);
            sectionSeen = inSection;
            return true;
        }
        return !inSection || visit(line);
    });
}

} // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    const std::string wanted = trimmed(key);
    std::string found = defaultValue;
    readSectionKeys(fileName_, section, [&](const Line& line) {
        if (!sameText(line.name, wanted))
            return true;
        found = line.value;
        return false;
    });
    return found;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    const std::string wanted = trimmed(key);
    bool exists = false;
    readSectionKeys(fileName_, section, [&](const Line& line) {
        exists = sameText(line.name, wanted);
        return !exists;
    });
    return exists;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    readLines(fileName_, [&](const Line& line) {
        if (line.kind == Line::Section)
            names.push_back(line.name);
        return true;
    });
    return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    readSectionKeys(fileName_, section, [&](const Line& line) {
        keys.push_back(line.name);
        return true;
    });
    return keys;
}

} // namespace dwindle
