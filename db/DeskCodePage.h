#pragma once
// The desk's code page: the Windows ANSI code page that a Windows desk of the
// user's language reads text without a character set of its own in. Names
// in a column of character set NONE (CharacterSets.h) were stored as such a
// desk typed them: Windows-1251 on a Russian desk, Windows-1250 on a Polish
// one. Each program sets the desk's code page once at its start, from the
// language the system gives it (the window from Qt's system locale,
// dwindle-check from the C library's environment), before it reads a name.

#include <string>
#include <string_view>

namespace dwindle {

// The code page of a desk whose language nothing tells: Windows' Western one.
inline constexpr int kWesternCodePage = 1252;

// The ANSI code page that Windows gives a locale (its default ANSI code page,
// LOCALE_IDEFAULTANSICODEPAGE): 1250 Central European, 1251 Cyrillic, 1252
// Western, 1253 Greek, 1254 Turkish, 1255 Hebrew, 1256 Arabic, 1257 Baltic,
// 1258 Vietnamese, 874 Thai, 932 Japanese, 936 Simplified Chinese, 949
// Korean, 950 Traditional Chinese. locale is a POSIX locale name
// (language[_TERRITORY][.codeset][@modifier]: "ru_RU.UTF-8", "sr_RS@latin")
// or language, script and territory joined by '_' or '-' ("sr_Latn_RS",
// "zh-Hant-HK"). Without a script, the language's usual one is meant, as
// glibc and Qt mean it ("sr_RS" is Serbian in Cyrillic). 1252 for "C",
// "POSIX", an empty name, a language that the table does not know, and a
// language for which Windows has no ANSI code page (Armenian, Georgian,
// Hindi, ...): such a language cannot be a Windows desk's language for
// programs without Unicode, so the desk keeps the Western one.
int windowsCodePage(std::string_view locale);

// The locale that the C library takes for character types from the
// environment, read without installing it: LC_ALL, then LC_CTYPE, then LANG,
// the first that is set and not empty; "" when none is. setlocale(LC_CTYPE,
// "") would take the same name (when the system has that locale).
std::string characterTypeLocale();

// The desk's code page, which text without a character set of its own is
// read in: one of the pages that windowsCodePage gives (any other number
// sets 1252). 1252 until a program sets it. Safe to read from any thread.
void setDeskCodePage(int codePage) noexcept;
int deskCodePage() noexcept;

// The iconv name of a code page's table ("WINDOWS-1251", "CP932"); nullptr
// for a number that windowsCodePage never gives.
const char* codePageTable(int codePage) noexcept;

} // namespace dwindle
