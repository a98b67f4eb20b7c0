#include "DeskCodePage.h"

#include <atomic>
#include <cstdlib>

namespace dwindle {

namespace {

// A locale's language (lower case), script (title case, "" when the name has
// none) and territory (upper case, "" when none).
struct LocaleParts {
    std::string language;
    std::string script;
    std::string territory;
};

// ASCII alone, whatever locale the program runs in.
bool isLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool allOf(std::string_view s, bool (*test)(char)) noexcept
{
    for (const char c : s)
        if (!test(c))
            return false;
    return !s.empty();
}

bool allLetters(std::string_view s) noexcept
{
    return allOf(s, isLetter);
}

bool allDigits(std::string_view s) noexcept
{
    return allOf(s, [](char c) { return c >= '0' && c <= '9'; });
}

std::string cased(std::string_view s, bool upperFirst, bool upperRest)
{
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        const bool upper = i == 0 ? upperFirst : upperRest;
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

LocaleParts splitLocale(std::string_view name)
{
    LocaleParts parts;
    std::string_view modifier;
    if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    bool first = true;
    while (!name.empty()) {
        const std::size_t end = name.find_first_of("_-");
        const std::string_view part = name.substr(0, end);
        name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
        if (first) {
            parts.language = cased(part, false, false);
            first = false;
        } else if (part.size() == 4 && allLetters(part)) {
            parts.script = cased(part, true, false);
        } else if ((part.size() == 2 && allLetters(part)) || (part.size() == 3 && allDigits(part))) {
            parts.territory = cased(part, true, true);
        }
    }
    // glibc names a script by a modifier: sr_RS@latin, uz_UZ@cyrillic.
    if (parts.script.empty()) {
        const std::string m = cased(modifier, false, false);
        if (m == "latin")
            parts.script = "Latn";
        else if (m == "cyrillic")
            parts.script = "Cyrl";
        else if (m == "devanagari")
            parts.script = "Deva";
    }
    return parts;
}

// One line of the table: a language, narrowed to a script or a territory
// where Windows gives them a page of their own. 0: Windows has no ANSI code
// page for it.
struct LocaleCodePage {
    const char* language;
    const char* script;    // nullptr: any
    const char* territory; // nullptr: any
    int codePage;
};

// The default ANSI code page of Windows' locales, from Microsoft's locale
// data (GetLocaleInfo's LOCALE_IDEFAULTANSICODEPAGE), by language as glibc
// and Qt name them. The lines for a script or a territory come before their
// language's line, the first match counts. A language that is not here, and
// every Western European one, gets 1252. Where Windows' neutral locale and
// glibc's mean different scripts, the line follows glibc's and Qt's reading
// of a name without a script: "sr" is Serbian in Cyrillic (Windows' "sr" is
// Latin), "uz" and "az" are Latin, "mn" Cyrillic, "pa" Gurmukhi, and "ku" is
// Kurmanji in Latin, whose Arabic-script sibling Windows calls "ku" and
// glibc "ckb".
constexpr LocaleCodePage kTable[] = {
    // Scripts.
    {"az", "Cyrl", nullptr, 1251},
    {"bs", "Cyrl", nullptr, 1251},
    {"sr", "Latn", nullptr, 1250},
    {"uz", "Cyrl", nullptr, 1251},
    {"uz", "Arab", nullptr, 0},
    {"mn", "Mong", nullptr, 0},
    {"pa", "Arab", nullptr, 1256},
    {"sd", "Deva", nullptr, 0},
    {"ku", "Arab", nullptr, 1256},
    {"zh", "Hans", nullptr, 936},
    {"zh", "Hant", nullptr, 950},
    // Territories.
    {"pa", nullptr, "PK", 1256},
    {"ku", nullptr, "IQ", 1256},
    {"zh", nullptr, "TW", 950},
    {"zh", nullptr, "HK", 950},
    {"zh", nullptr, "MO", 950},
    // Languages. Central European.
    {"bs", nullptr, nullptr, 1250},
    {"cs", nullptr, nullptr, 1250},
    {"hr", nullptr, nullptr, 1250},
    {"hu", nullptr, nullptr, 1250},
    {"pl", nullptr, nullptr, 1250},
    {"ro", nullptr, nullptr, 1250},
    {"sk", nullptr, nullptr, 1250},
    {"sl", nullptr, nullptr, 1250},
    {"sq", nullptr, nullptr, 1250},
    {"tk", nullptr, nullptr, 1250},
    // Cyrillic.
    {"ba", nullptr, nullptr, 1251},
    {"be", nullptr, nullptr, 1251},
    {"bg", nullptr, nullptr, 1251},
    {"ky", nullptr, nullptr, 1251},
    {"mk", nullptr, nullptr, 1251},
    {"mn", nullptr, nullptr, 1251},
    {"ru", nullptr, nullptr, 1251},
    {"sah", nullptr, nullptr, 1251},
    {"sr", nullptr, nullptr, 1251},
    {"tg", nullptr, nullptr, 1251},
    {"tt", nullptr, nullptr, 1251},
    {"uk", nullptr, nullptr, 1251},
    // Greek, Turkish, Hebrew.
    {"el", nullptr, nullptr, 1253},
    {"az", nullptr, nullptr, 1254},
    {"tr", nullptr, nullptr, 1254},
    {"uz", nullptr, nullptr, 1254},
    {"he", nullptr, nullptr, 1255},
    // Arabic script.
    {"ar", nullptr, nullptr, 1256},
    {"ckb", nullptr, nullptr, 1256},
    {"fa", nullptr, nullptr, 1256},
    {"prs", nullptr, nullptr, 1256},
    {"sd", nullptr, nullptr, 1256},
    {"ug", nullptr, nullptr, 1256},
    {"ur", nullptr, nullptr, 1256},
    // Baltic, Vietnamese, Thai.
    {"et", nullptr, nullptr, 1257},
    {"lt", nullptr, nullptr, 1257},
    {"lv", nullptr, nullptr, 1257},
    {"vi", nullptr, nullptr, 1258},
    {"th", nullptr, nullptr, 874},
    // East Asian double-byte pages.
    {"ja", nullptr, nullptr, 932},
    {"zh", nullptr, nullptr, 936},
    {"ko", nullptr, nullptr, 949},
};

// The pages and their glibc tables. glibc's CP936 reads 0x80 as the euro
// sign, as Windows does.
struct CodePageTable {
    int codePage;
    const char* table;
};
constexpr CodePageTable kTables[] = {
    {1250, "WINDOWS-1250"}, {1251, "WINDOWS-1251"}, {1252, "WINDOWS-1252"}, {1253, "WINDOWS-1253"},
    {1254, "WINDOWS-1254"}, {1255, "WINDOWS-1255"}, {1256, "WINDOWS-1256"}, {1257, "WINDOWS-1257"},
    {1258, "WINDOWS-1258"}, {874, "CP874"},         {932, "CP932"},         {936, "CP936"},
    {949, "CP949"},         {950, "CP950"},
};

std::atomic<int> deskPage{kWesternCodePage};

} // namespace

int windowsCodePage(std::string_view locale)
{
    const LocaleParts parts = splitLocale(locale);
    for (const LocaleCodePage& line : kTable) {
        if (parts.language != line.language)
            continue;
        if (line.script && parts.script != line.script)
            continue;
        if (line.territory && parts.territory != line.territory)
            continue;
        return line.codePage != 0 ? line.codePage : kWesternCodePage;
    }
    return kWesternCodePage;
}

std::string characterTypeLocale()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return {};
}

void setDeskCodePage(int codePage) noexcept
{
    deskPage.store(codePageTable(codePage) ? codePage : kWesternCodePage);
}

int deskCodePage() noexcept
{
    return deskPage.load();
}

const char* codePageTable(int codePage) noexcept
{
    for (const CodePageTable& t : kTables)
        if (t.codePage == codePage)
            return t.table;
    return nullptr;
}

} // namespace dwindle
