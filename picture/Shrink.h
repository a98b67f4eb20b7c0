#pragma once
// What shrinking a stored portrait means: which rows are shrunk, at which
// quality, the limit over which a stored picture may be replaced, the size
// as the run keeps it, and the re-encoding of one picture. The run's road
// (ShrinkRun.h) and the write rule (RowDecision.h) are built on these;
// nothing else says the numbers.

#include <cstdint>
#include <string_view>

namespace dwindle {

class TJPEGImage;
class TMemoryStream;

// The one picture type that is shrunk, compared byte for byte: "jpg", "JPEG",
// " JPG" and a blank-padded "JPG " are all other types.
inline constexpr std::string_view kShrunkType = "JPG";
inline bool isShrunkType(std::string_view type) noexcept
{
    return type == kShrunkType;
}

// The quality of the re-encoding; set on the run's working image.
inline constexpr int kShrunkQuality = 40;
// A stored picture of more bytes than this may be replaced by its
// re-encoding; one of this many bytes or fewer is never written.
inline constexpr std::int32_t kWriteBackAbove = 50000;

// A stream's size is a 64-bit count; the run keeps its low 32 bits as a
// signed integer, for the write rule and the maximum size alike. The two
// agree for every picture smaller than 2 GiB.
inline std::int32_t storedSizeAsKept(std::int64_t streamSize) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(streamSize));
}

// Re-encodes the picture that working holds: empties stream (its memory
// released), decodes working's JPEG bytes (EnsureJpeg has nothing to do after
// a load, EnsureBitmap decodes), encodes the bitmap at working's Quality and
// saves the fresh bytes into stream, whose position ends after them. Copies
// of working (an image box's) keep the bytes they had.
void reencode(TJPEGImage& working, TMemoryStream& stream);

} // namespace dwindle
