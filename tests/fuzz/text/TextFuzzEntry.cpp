#include "TextFuzzEntry.h"

#include "db/CharacterSets.h"
#include "db/DeskCodePage.h"
#include "tests/fuzz/Finding.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace dwindle::test {
namespace {

// The characters (code points) of s, and the most bytes one of them takes,
// when s is well-formed UTF-8 as RFC 3629 defines it: every sequence decoded,
// its value in the range its length must carry (shortest form), no
// surrogate, nothing above U+10FFFF. Nothing when s is not well-formed.
struct Utf8Shape {
    std::size_t characters = 0;
    std::size_t longest = 0;
};

std::optional<Utf8Shape> shapeOf(std::string_view s)
{
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000}; // by sequence length
    Utf8Shape shape;
    for (std::size_t i = 0; i < s.size(); ++shape.characters) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
        const unsigned lead = byte(i);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            value = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (s.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                return std::nullopt;
            value = value << 6 | (byte(i + k) & 0x3F);
        }
        if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return std::nullopt;
        shape.longest = std::max(shape.longest, length);
        i += length;
    }
    return shape;
}

// A decoder's answer, which must come without an exception and as valid
// UTF-8; its length in characters.
template <class Decode>
std::string checked(const char* which, std::size_t& characters, Decode&& decode)
{
    std::string text;
    try {
        text = decode();
    } catch (...) {
        reportFinding(which);
    }
    const std::optional<Utf8Shape> shape = shapeOf(text);
    if (!shape)
        reportFinding("a decoder gave text that is not valid UTF-8");
    characters = shape->characters;
    return text;
}

// The ids whose valid UTF-8 is read as it is: the two UTF-8 sets, the sets
// whose bytes have no meaning of their own (NONE, OCTETS, ASCII, and NEXT,
// which has no table), and every id that the server does not ship.
bool keepsValidUtf8(int id)
{
    constexpr int kAscii = 2, kNext = 19;
    return id == kCharsetNone || id == kCharsetOctets || id == kAscii || id == kCharsetUnicodeFss ||
           id == kCharsetUtf8 || id == kNext || findCharacterSet(id) == nullptr;
}

} // namespace

void runTextOnce(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const int id = data[0] - ((data[1] & 0x80) ? 256 : 0);
    const std::size_t extraBlanks = data[1] & 3;
    static constexpr int kDesks[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257,
                                     1258, 874,  932,  936,  949,  950,  1252, 1251};
    setDeskCodePage(kDesks[(data[1] >> 2) & 0x0F]);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const CharacterSet* set = findCharacterSet(id);
    // A set the server does not ship is taken as one byte per character.
    const std::size_t perCharacter = set ? static_cast<std::size_t>(set->bytesPerCharacter) : 1;
    std::size_t characters = 0;

    // A variable-length column.
    const std::string text = checked("decodeText raised", characters, [&] { return decodeText(id, bytes); });
    if (keepsValidUtf8(id) && shapeOf(bytes) && text != bytes)
        reportFinding("valid UTF-8 in a set read as UTF-8 came back changed");

    // The bytes as they come, as a fixed-width column: whatever they are, it
    // is n characters wide, n times the bytes per character being the bytes
    // the server sends. Its text is the variable-length reading of the same
    // bytes (OCTETS padding, zero bytes, read as blanks) less trailing blanks,
    // dropped only while more than n characters are left.
    {
        const std::size_t n = bytes.size() / perCharacter;
        std::string blanked(bytes);
        if (id == kCharsetOctets)
            for (auto it = blanked.rbegin(); it != blanked.rend() && *it == '\0'; ++it)
                *it = ' ';
        std::size_t wholeCharacters = 0;
        const std::string whole =
            checked("decodeText raised", wholeCharacters, [&] { return decodeText(id, blanked); });
        const std::string fixed =
            checked("decodeFixedText raised", characters, [&] { return decodeFixedText(id, bytes); });
        if (!whole.starts_with(fixed) || whole.find_first_not_of(' ', fixed.size()) != std::string::npos)
            reportFinding("a fixed-width column lost more than trailing blanks");
        if (fixed.size() < whole.size() && characters < n)
            reportFinding("a fixed-width column was cut below its width");
        if (characters > n && fixed.ends_with(' '))
            reportFinding("a fixed-width column kept blanks beyond its width");
        // As stored, the value is the buffer's start: nothing is added.
        std::string value;
        try {
            value = fixedTextValue(id, bytes);
        } catch (...) {
            reportFinding("fixedTextValue raised");
        }
        if (!bytes.starts_with(value))
            reportFinding("a fixed-width value is not the start of its buffer");
    }

    // The bytes as the value of a fixed-width column of n characters, padded
    // as the server pads it: blanks (zero bytes for OCTETS) up to n times the
    // bytes per character. n is at least the value's characters: in a UTF-8
    // set, for a well-formed value whose every character fits the set's bytes
    // per character (as any value the server holds), its code points;
    // otherwise its bytes (no character takes less than one). Either way the
    // value fits the column's bytes. Such a column reads as n characters at
    // most, and a UTF-8 one as exactly its value and blanks up to n.
    {
        std::optional<std::size_t> valueCharacters;
        if (id == kCharsetUtf8 || id == kCharsetUnicodeFss)
            if (const std::optional<Utf8Shape> shape = shapeOf(bytes); shape && shape->longest <= perCharacter)
                valueCharacters = shape->characters;
        const std::size_t n = valueCharacters.value_or(bytes.size()) + extraBlanks;
        std::string padded(bytes);
        padded.resize(n * perCharacter, id == kCharsetOctets ? '\0' : ' ');
        const std::string fixed =
            checked("decodeFixedText raised", characters, [&] { return decodeFixedText(id, padded); });
        if (characters > n)
            reportFinding("a fixed-width column of n characters read as more than n");
        if (valueCharacters && fixed != std::string(bytes) + std::string(n - *valueCharacters, ' '))
            reportFinding("a fixed-width UTF-8 column does not read as its value and blanks up to its width");
        if (valueCharacters &&
            fixedTextValue(id, padded) != std::string(bytes) + std::string(n - *valueCharacters, ' '))
            reportFinding("a fixed-width UTF-8 value is not its bytes and blanks up to its width");
    }
}

} // namespace dwindle::test
