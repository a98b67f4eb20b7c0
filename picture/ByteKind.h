#pragma once
// What a stored picture's bytes are, told from their first bytes alone: the
// formats that reach an HR database in practice (a PNG screenshot, a phone's
// HEIC, a scanner's TIFF) and the two ways a JPEG goes wrong (no bytes at all,
// or an upload that lost its first bytes, which reads as unknown).

#include <cstddef>
#include <cstdint>

namespace dwindle {

// "JPEG", "PNG", "GIF", "BMP", "TIFF", "WebP", "HEIC/HEIF", "empty" or
// "unknown".
const char* byteKind(const std::uint8_t* bytes, std::size_t size) noexcept;

} // namespace dwindle
