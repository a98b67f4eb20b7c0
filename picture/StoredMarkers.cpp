#include "StoredMarkers.h"

#include <cstring>

namespace dwindle {

namespace {

constexpr std::uint8_t kSOI = 0xD8;
constexpr std::uint8_t kEOI = 0xD9;
constexpr std::uint8_t kSOS = 0xDA;
constexpr std::uint8_t kAPP1 = 0xE1;
constexpr std::uint8_t kAPP2 = 0xE2;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

bool startsWith(const std::uint8_t* data, std::size_t size, const char* text, std::size_t length) noexcept
{
    return size >= length && std::memcmp(data, text, length) == 0;
}

// A TIFF structure in its own byte order.
struct Tiff {
    const std::uint8_t* data;
    std::size_t size;
    bool bigEndian;

    bool has(std::size_t offset, std::size_t count) const noexcept { return offset <= size && count <= size - offset; }
    std::uint16_t u16(std::size_t offset) const noexcept
    {
        const std::uint8_t* p = data + offset;
        return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
    }
    std::uint32_t u32(std::size_t offset) const noexcept
    {
        const std::uint8_t* p = data + offset;
        return bigEndian ? std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]
                         : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
};

// The start-of-frame markers: SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool startOfFrame(std::uint8_t marker) noexcept
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length: the restart markers, TEM and a lone SOI.
bool standalone(std::uint8_t marker) noexcept
{
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == kSOI;
}

} // namespace

int exifOrientation(const std::uint8_t* tiff, std::size_t size) noexcept
{
    if (size < 8)
        return 0;
    Tiff t{tiff, size, false};
    if (tiff[0] == 'M' && tiff[1] == 'M')
        t.bigEndian = true;
    else if (!(tiff[0] == 'I' && tiff[1] == 'I'))
        return 0;
    if (t.u16(2) != 42)
        return 0;
    // Only the first directory: the orientation of the picture itself lives
    // there (the second describes the thumbnail), so no chain of
    // directories is followed, looping or not.
    const std::uint32_t directory = t.u32(4);
    if (!t.has(directory, 2))
        return 0;
    const std::uint16_t entries = t.u16(directory);
    // A directory that claims more entries than the segment holds is
    // damaged as a whole.
    if (!t.has(directory + 2, std::size_t{entries} * 12))
        return 0;
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + std::size_t{i} * 12;
        if (t.u16(entry) != kOrientationTag)
            continue;
        const std::uint16_t type = t.u16(entry + 2);
        const std::uint32_t count = t.u32(entry + 4);
        if (count != 1)
            return 0;
        // A value of one short or one long sits in the entry itself.
        const std::uint32_t value = type == kTypeShort ? t.u16(entry + 8) : type == kTypeLong ? t.u32(entry + 8) : 0;
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
    }
    return 0;
}

StoredMarkers readStoredMarkers(const std::uint8_t* data, std::size_t size) noexcept
{
    StoredMarkers markers;
    if (size < 2 || data[0] != 0xFF || data[1] != kSOI)
        return markers;
    bool exifSeen = false;
    std::size_t at = 2;
    while (at + 2 <= size) {
        if (data[at] != 0xFF)
            break; // not a marker where one belongs: the header is damaged here
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) { // a fill byte before the marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == kSOS || marker == kEOI)
            break;
        if (standalone(marker))
            continue;
        if (at + 2 > size)
            break;
        const std::size_t length = std::size_t{data[at]} << 8 | data[at + 1];
        if (length < 2 || length > size - at)
            break; // cut short
        const std::uint8_t* payload = data + at + 2;
        const std::size_t payloadSize = length - 2;
        if (marker == kAPP1 && !exifSeen && startsWith(payload, payloadSize, "Exif\0\0", 6)) {
            exifSeen = true;
            markers.orientation = exifOrientation(payload + 6, payloadSize - 6);
        } else if (marker == kAPP2 && startsWith(payload, payloadSize, "ICC_PROFILE\0", 12)) {
            markers.colourProfile = true;
        } else if (startOfFrame(marker) && markers.frameComponents == 0 && payloadSize >= 6) {
            // Precision, height, width, components.
            markers.frameHeight = payload[1] << 8 | payload[2];
            markers.frameWidth = payload[3] << 8 | payload[4];
            markers.frameComponents = payload[5];
        }
        at += length;
    }
    return markers;
}

} // namespace dwindle
