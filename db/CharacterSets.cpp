#include "CharacterSets.h"

#include "DeskCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace dwindle {

namespace {

// The sets of a Firebird 3 server and the glibc iconv table of each. Where the
// server's own table and glibc's differ, the glibc name chosen is the one that
// reads the bytes as the server does: CYRL is Windows-1251 byte for byte,
// TIS620 carries Windows-874's euro sign and ellipsis, SJIS_0208 reads 0x5C
// and 0x7E as JIS X 0201 does (yen sign, overline), CP943C is IBM-943.
// GB18030 reads the single byte 0x80 as the euro sign besides its table
// (kGb18030), as Firebird 4 does and as Windows' code page 936 does. Sets
// without a table: NONE, OCTETS and ASCII by their nature; NEXT because glibc
// has no NeXTSTEP table.
constexpr CharacterSet kSets[] = {
    {0, "NONE", 1, nullptr},
    {1, "OCTETS", 1, nullptr},
    {2, "ASCII", 1, nullptr},
    {3, "UNICODE_FSS", 3, "UTF-8"},
    {4, "UTF8", 4, "UTF-8"},
    {5, "SJIS_0208", 2, "SHIFT_JIS"},
    {6, "EUCJ_0208", 2, "EUC-JP"},
    {9, "DOS737", 1, "CP737"},
    {10, "DOS437", 1, "CP437"},
    {11, "DOS850", 1, "CP850"},
    {12, "DOS865", 1, "CP865"},
    {13, "DOS860", 1, "CP860"},
    {14, "DOS863", 1, "CP863"},
    {15, "DOS775", 1, "CP775"},
    {16, "DOS858", 1, "CP858"},
    {17, "DOS862", 1, "CP862"},
    {18, "DOS864", 1, "CP864"},
    {19, "NEXT", 1, nullptr},
    {21, "ISO8859_1", 1, "ISO-8859-1"},
    {22, "ISO8859_2", 1, "ISO-8859-2"},
    {23, "ISO8859_3", 1, "ISO-8859-3"},
    {34, "ISO8859_4", 1, "ISO-8859-4"},
    {35, "ISO8859_5", 1, "ISO-8859-5"},
    {36, "ISO8859_6", 1, "ISO-8859-6"},
    {37, "ISO8859_7", 1, "ISO-8859-7"},
    {38, "ISO8859_8", 1, "ISO-8859-8"},
    {39, "ISO8859_9", 1, "ISO-8859-9"},
    {40, "ISO8859_13", 1, "ISO-8859-13"},
    {44, "KSC_5601", 2, "CP949"}, // Unified Hangul, a superset of EUC-KR
    {45, "DOS852", 1, "CP852"},
    {46, "DOS857", 1, "CP857"},
    {47, "DOS861", 1, "CP861"},
    {48, "DOS866", 1, "CP866"},
    {49, "DOS869", 1, "CP869"},
    {50, "CYRL", 1, "WINDOWS-1251"},
    {51, "WIN1250", 1, "WINDOWS-1250"},
    {52, "WIN1251", 1, "WINDOWS-1251"},
    {53, "WIN1252", 1, "WINDOWS-1252"},
    {54, "WIN1253", 1, "WINDOWS-1253"},
    {55, "WIN1254", 1, "WINDOWS-1254"},
    {56, "BIG_5", 2, "BIG5"},
    {57, "GB_2312", 2, "GB2312"},
    {58, "WIN1255", 1, "WINDOWS-1255"},
    {59, "WIN1256", 1, "WINDOWS-1256"},
    {60, "WIN1257", 1, "WINDOWS-1257"},
    {63, "KOI8R", 1, "KOI8-R"},
    {64, "KOI8U", 1, "KOI8-U"},
    {65, "WIN1258", 1, "WINDOWS-1258"},
    {66, "TIS620", 1, "CP874"},
    {67, "GBK", 2, "GBK"},
    {68, "CP943C", 2, "IBM943"},
    {69, "GB18030", 4, "GB18030"},
};

constexpr int kGb18030 = 69;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
constexpr std::string_view kEuro = "\xE2\x82\xAC";        // U+20AC in UTF-8

// Length of the well-formed UTF-8 sequence at the start of s (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when there is none.
std::size_t utf8SequenceLength(std::string_view s) noexcept
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the second byte's range
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    return length;
}

bool isValidUtf8(std::string_view s) noexcept
{
    while (!s.empty()) {
        const std::size_t length = utf8SequenceLength(s);
        if (length == 0)
            return false;
        s.remove_prefix(length);
    }
    return true;
}

// UTF-8 as it is, each byte outside a well-formed sequence replaced.
std::string decodeUtf8(std::string_view s)
{
    std::string text;
    text.reserve(s.size());
    while (!s.empty()) {
        const std::size_t length = utf8SequenceLength(s);
        if (length == 0) {
            text += kReplacement;
            s.remove_prefix(1);
        } else {
            text.append(s.substr(0, length));
            s.remove_prefix(length);
        }
    }
    return text;
}

// An iconv descriptor from one table to UTF-8, closed with its owner.
class Iconv {
public:
    // euroAt80: a single byte 0x80 that the table does not define reads as
    // the euro sign (a 0x80 that ends a two-byte character stays the table's).
    explicit Iconv(const char* from, bool euroAt80 = false) noexcept
        : cd_(iconv_open("UTF-8", from)), euroAt80_(euroAt80)
    {
    }
    ~Iconv()
    {
        if (open())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // False when glibc has no such table.
    bool open() const noexcept { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The bytes as UTF-8. A byte that the table does not define becomes
    // U+FFFD and reading goes on after it; an incomplete sequence at the end
    // becomes one U+FFFD.
    std::string convert(std::string_view bytes)
    {
        std::string text;
        text.reserve(bytes.size() + bytes.size() / 2);
        char* in = const_cast<char*>(bytes.data()); // iconv does not write the input
        std::size_t inLeft = bytes.size();
        for (;;) {
            char buffer[1024];
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
            const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
            text.append(buffer, out);
            if (error == E2BIG)
                continue;
            if (error == 0)
                break;
            // What the table holds back (a base letter waiting for a combining
            // mark in Windows-1258) comes before the replacement.
            flush(text);
            const bool euro = error == EILSEQ && inLeft > 0 && euroAt80_ && static_cast<unsigned char>(*in) == 0x80;
            text += euro ? kEuro : kReplacement;
            if (error == EILSEQ && inLeft > 0) {
                ++in;
                --inLeft;
            } else {
                inLeft = 0; // EINVAL: the rest is an incomplete sequence
            }
        }
        flush(text);
        return text;
    }

private:
    void flush(std::string& text) noexcept
    {
        char buffer[64];
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &out, &outLeft);
        text.append(buffer, out);
    }

    iconv_t cd_;
    bool euroAt80_;
};

// Bytes of a column without a readable set: UTF-8 when they are valid UTF-8
// (a site on Linux stores UTF-8; bytes above 0x7F in a Windows code page
// almost never form valid UTF-8), otherwise the desk's code page, as a
// Windows desk of the user's language reads them (DeskCodePage.h).
std::string decodeLikeNone(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    Iconv desk(codePageTable(deskCodePage()));
    if (!desk.open())
        return decodeUtf8(bytes); // a C library without the table: still no failure
    return desk.convert(bytes);
}

std::size_t countCharacters(std::string_view utf8) noexcept
{
    std::size_t count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace

const CharacterSet* findCharacterSet(int id) noexcept
{
    for (const CharacterSet& set : kSets)
        if (set.id == id)
            return &set;
    return nullptr;
}

std::string decodeText(int characterSet, std::string_view bytes)
{
    const CharacterSet* set = findCharacterSet(characterSet);
    if (set == nullptr || set->decoder == nullptr)
        return decodeLikeNone(bytes);
    if (std::string_view(set->decoder) == "UTF-8")
        return decodeUtf8(bytes);
    Iconv table(set->decoder, set->id == kGb18030);
    if (!table.open())
        return decodeLikeNone(bytes);
    return table.convert(bytes);
}

std::string fixedTextValue(int characterSet, std::string_view bytes)
{
    const CharacterSet* set = findCharacterSet(characterSet);
    if (set == nullptr || set->bytesPerCharacter <= 1)
        return std::string(bytes);
    // The value's own characters, then blanks up to the column's width: the
    // blanks beyond it are the buffer's, not the value's. Never more blanks
    // than the buffer has: bytes that are no characters of the set can leave
    // it short.
    const std::size_t width = bytes.size() / static_cast<std::size_t>(set->bytesPerCharacter);
    std::string_view core = bytes;
    while (!core.empty() && core.back() == ' ')
        core.remove_suffix(1);
    const std::size_t characters = countCharacters(decodeText(characterSet, core));
    const std::size_t blanks = characters < width ? std::min(width - characters, bytes.size() - core.size()) : 0;
    return std::string(core) + std::string(blanks, ' ');
}

std::string decodeFixedText(int characterSet, std::string_view bytes)
{
    std::string value(bytes);
    if (characterSet == kCharsetOctets) {
        // OCTETS pads with zero bytes: they read as the blanks of any other set.
        for (auto it = value.rbegin(); it != value.rend() && *it == '\0'; ++it)
            *it = ' ';
    }
    // The whole buffer is decoded, then cut back to the column's width by
    // dropping trailing blanks (never anything else): decoding the value
    // apart from its blanks could read a sequence broken at the value's end
    // otherwise than the buffer does.
    std::string text = decodeText(characterSet, value);
    const CharacterSet* set = findCharacterSet(characterSet);
    if (set == nullptr || set->bytesPerCharacter <= 1)
        return text;
    const std::size_t width = bytes.size() / static_cast<std::size_t>(set->bytesPerCharacter);
    std::size_t count = countCharacters(text);
    while (count > width && !text.empty() && text.back() == ' ') {
        text.pop_back();
        --count;
    }
    return text;
}

} // namespace dwindle
