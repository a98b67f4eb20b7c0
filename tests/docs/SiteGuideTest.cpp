// The manual page carries the site guide: every command, settings and SQL line
// of the guide's code blocks is a line of the page's no-fill blocks, and every
// heading of the guide is a section or subsection of the page. A command
// mended in one and not the other fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const char* fileName)
{
    std::ifstream file(fileName);
    EXPECT_TRUE(file) << "cannot read " << fileName;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A roff line as it reads: the escapes the page uses in its code put back.
std::string unescaped(const std::string& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[++i];
        if (next == '-')
            out += '-';
        else if (next == 'e')
            out += '\\';
        else if (next == '&')
            ; // a zero-width mark
        else
            out += std::string("\\") + next;
    }
    return out;
}

// The lines of the guide's sh and ini blocks.
std::vector<std::string> guideCode(const std::vector<std::string>& guide)
{
    std::vector<std::string> code;
    bool inBlock = false;
    bool wanted = false;
    for (const std::string& raw : guide) {
        const std::string line = trimmed(raw);
        if (startsWith(line, "```")) {
            if (!inBlock)
                wanted = line == "```sh" || line == "```ini";
            inBlock = !inBlock;
            continue;
        }
        if (inBlock && wanted && !line.empty())
            code.push_back(line);
    }
    return code;
}

// The lines of the page's no-fill (.nf ... .fi) blocks, as they read.
std::set<std::string> pageCode(const std::vector<std::string>& page)
{
    std::set<std::string> code;
    bool noFill = false;
    for (const std::string& line : page) {
        if (line == ".nf")
            noFill = true;
        else if (line == ".fi")
            noFill = false;
        else if (noFill)
            code.insert(trimmed(unescaped(line)));
    }
    return code;
}

TEST(SiteGuide, EveryCommandOfTheGuideIsInTheManualPage)
{
    const auto code = guideCode(linesOf(DWINDLE_SITE_GUIDE));
    const auto page = pageCode(linesOf(DWINDLE_MAN_PAGE));
    ASSERT_GT(code.size(), 20u) << "the guide's code blocks were not found";
    for (const std::string& line : code)
        EXPECT_EQ(page.count(line), 1u) << "the manual page lacks: " << line;
}

TEST(SiteGuide, EveryHeadingOfTheGuideIsASectionOfTheManualPage)
{
    std::set<std::string> sections;
    for (const std::string& line : linesOf(DWINDLE_MAN_PAGE))
        if (startsWith(line, ".SH ") || startsWith(line, ".SS "))
            sections.insert(upper(trimmed(unescaped(line.substr(4)))));
    int headings = 0;
    for (const std::string& line : linesOf(DWINDLE_SITE_GUIDE)) {
        std::string title;
        if (startsWith(line, "## "))
            title = line.substr(3);
        else if (startsWith(line, "### "))
            title = line.substr(4);
        else
            continue;
        ++headings;
        EXPECT_EQ(sections.count(upper(trimmed(title))), 1u) << "the manual page has no section \"" << title << '"';
    }
    EXPECT_GT(headings, 10);
}

} // namespace
