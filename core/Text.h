#pragma once
// Small text helpers for names and name=value lines: the settings file, the
// connection parameters, column and parameter names.

#include <string>
#include <string_view>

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

} // namespace dwindle
