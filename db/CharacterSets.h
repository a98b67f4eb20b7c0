#pragma once
// Text columns in the database's own character sets. The connection asks for
// no character set, so the server sends every text column in the set that the
// column is declared with, and describes that set with the column: its id is
// the low byte of sqlsubtype (the high byte is the collation), or sqlscale for
// a text blob. These functions turn such bytes into UTF-8.

#include <string>
#include <string_view>

namespace dwindle {

// One character set of the server, by its id in RDB$CHARACTER_SETS.
struct CharacterSet {
    int id;
    const char* name;      // the server's name, as in RDB$CHARACTER_SET_NAME
    int bytesPerCharacter; // the most bytes one character takes, as RDB$BYTES_PER_CHARACTER
    const char* decoder;   // the iconv name of its table; nullptr: read like NONE
};

// The set with this id, or nullptr for an id that the server does not ship.
const CharacterSet* findCharacterSet(int id) noexcept;

// Character set ids with a meaning of their own here.
inline constexpr int kCharsetNone = 0;
inline constexpr int kCharsetOctets = 1;
inline constexpr int kCharsetUnicodeFss = 3;
inline constexpr int kCharsetUtf8 = 4;

// The bytes of a value in the set with this id, as UTF-8:
// - UTF8 and UNICODE_FSS are UTF-8 already; a byte that does not belong to a
//   valid sequence becomes U+FFFD.
// - A set with a table (WIN1252, ISO8859_2, DOS850, KOI8R, SJIS_0208, ...) is
//   read by it; a byte or an incomplete sequence that the table does not
//   define becomes U+FFFD. GB18030's single byte 0x80 reads as the euro
//   sign, as Firebird 4's server reads it.
// - NONE, OCTETS, ASCII and every set without a table (NEXT, an unknown id):
//   the bytes as they are when they are valid UTF-8, otherwise read in the
//   desk's code page (DeskCodePage.h), as a Windows desk of the user's
//   language shows them (Windows-1251 on a Russian desk), a byte that the
//   page does not define becoming U+FFFD.
// Never fails on the bytes themselves.
std::string decodeText(int characterSet, std::string_view bytes);

// A fixed-width CHAR(n) value is its n characters, the blanks that pad it up
// to n included ("JPG" in a CHAR(4) column is "JPG "). The client's buffer
// for it holds n times the set's most bytes per character, and the server
// fills the buffer up with blanks: in a set of several bytes per character
// (UTF8: 4) the buffer holds more blanks than the value. fixedTextValue gives
// the value's bytes as stored, its n characters, without the buffer's extra
// blanks; bytes is the whole buffer (sqllen bytes).
std::string fixedTextValue(int characterSet, std::string_view bytes);
// The same value as UTF-8, decoded as decodeText does. OCTETS pads with zero
// bytes; they read as blanks.
std::string decodeFixedText(int characterSet, std::string_view bytes);

} // namespace dwindle
