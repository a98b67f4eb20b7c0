#pragma once
// One run of the text decoders over arbitrary bytes, as a text column of the
// database delivers them. The first byte is the character set id (every id a
// column can name: each set the server ships and the ids it does not), the
// second chooses a negative id (bit 7), the desk's code page that text
// without a set of its own is read in (bits 2-5: one of the pages
// windowsCodePage gives, the East Asian double-byte ones among them) and the
// blanks a fixed-width column has beyond its value (bits 0-1); the rest is
// the value. decodeText and
// decodeFixedText must never raise and always give valid UTF-8 (checked
// here, not by the code under test); a fixed-width column of n characters,
// as the server pads it, reads as n characters at most.

#include <cstddef>
#include <cstdint>

namespace dwindle::test {

void runTextOnce(const std::uint8_t* data, std::size_t size);

} // namespace dwindle::test
