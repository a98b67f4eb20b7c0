#pragma once
// Small text helpers for names and name=value lines (the settings file, the
// connection parameters, column and parameter names), and for the programs'
// tab-separated values.

#include <string>
#include <string_view>
#include <vector>

namespace dwindle {

// The text without the blanks and tabs around it.
inline std::string trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

// Compares two names without regard to ASCII letter case, as section, key,
// column and parameter names are compared.
inline bool sameText(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// The number of characters of a UTF-8 text, for lining up a table's columns.
inline std::size_t textWidth(std::string_view text) noexcept
{
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The text with blanks after it up to columns characters.
inline std::string padded(const std::string& text, std::size_t columns)
{
    const std::size_t w = textWidth(text);
    return w >= columns ? text : text + std::string(columns - w, ' ');
}

// Names as a sentence lists them: "A", "A and B", "A, B and C" (last: the
// word before the last name, " or " for a choice).
inline std::string listedNames(const std::vector<std::string>& names, const char* last = " and ")
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return text;
}

// A value as one field of a tab-separated line: a tab, a line break, a
// carriage return or a backslash inside it written as \t, \n, \r or \\, so
// that every row of dwindle-check's and dwindle-restore's files stays one line
// of its fields.
inline std::string tsvEscape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace dwindle
