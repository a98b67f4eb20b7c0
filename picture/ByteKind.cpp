#include "ByteKind.h"

#include <cstring>

namespace dwindle {

namespace {

bool startsWith(const std::uint8_t* bytes, std::size_t size, std::size_t at, const char* magic, std::size_t length)
{
    return size >= at + length && std::memcmp(bytes + at, magic, length) == 0;
}

// An ISO base media file ("....ftyp" and a brand) of the HEIF family: HEIC
// from phones, and the other brands that name a HEIF still picture.
bool isHeif(const std::uint8_t* bytes, std::size_t size)
{
    if (!startsWith(bytes, size, 4, "ftyp", 4) || size < 12)
        return false;
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"};
    for (const char* brand : brands)
        if (std::memcmp(bytes + 8, brand, 4) == 0)
            return true;
    return false;
}

} // namespace

const char* byteKind(const std::uint8_t* bytes, std::size_t size) noexcept
{
    if (size == 0)
        return "empty";
    if (startsWith(bytes, size, 0, "\xFF\xD8\xFF", 3))
        return "JPEG";
    if (startsWith(bytes, size, 0, "\x89PNG\r\n\x1A\n", 8))
        return "PNG";
    if (startsWith(bytes, size, 0, "GIF87a", 6) || startsWith(bytes, size, 0, "GIF89a", 6))
        return "GIF";
    if (startsWith(bytes, size, 0, "BM", 2) && size >= 14)
        return "BMP";
    if (startsWith(bytes, size, 0, "II*\0", 4) || startsWith(bytes, size, 0, "MM\0*", 4))
        return "TIFF";
    if (startsWith(bytes, size, 0, "RIFF", 4) && startsWith(bytes, size, 8, "WEBP", 4))
        return "WebP";
    if (isHeif(bytes, size))
        return "HEIC/HEIF";
    return "unknown";
}

} // namespace dwindle
