/*
 * Reads a signed integer from up to eight little-endian bytes at p; bytes past the eighth are
 * ignored, and zero length gives 0.
 */
#include "db/internal/ClientInfo.h"

namespace dwindle {

std::int64_t infoInteger(const char* p, int length) noexcept
{
    std::uint64_t value = 0;
    for (int i = 0; i < length && i < 8; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    // Bytes FE FF, length 2: value 0xFFFE, top bit of FF set, so the high bytes fill with ones,
    // giving -2.
    if (length > 0 && length < 8 && (static_cast<unsigned char>(p[length - 1]) & 0x80))
        value |= ~std::uint64_t{0} << (8 * length); // sign-extend
    return static_cast<std::int64_t>(value);
}

} // namespace dwindle
