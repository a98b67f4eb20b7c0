#pragma once
// What shrinking a stored portrait means: which rows are shrunk, the steps
// taken on one stored picture, re-encoding at quality 40, and when the
// re-encoding replaces the stored picture. The Run command, the check program,
// the tests and the benchmarks use these; nothing else says the numbers.

#include <cstdint>
#include <functional>
#include <string_view>

namespace dwindle {

class TJPEGImage;
class TMemoryStream;

// The one picture type that is shrunk, compared byte for byte: "jpg", "JPEG",
// " JPG" and a blank-padded "JPG " are all other types.
inline constexpr std::string_view kShrunkType = "JPG";
inline bool isShrunkType(std::string_view type) noexcept { return type == kShrunkType; }

// The quality of the re-encoding; set on the run's working image.
inline constexpr int kShrunkQuality = 40;
// A stored picture of more bytes than this is replaced by its re-encoding
// when the re-encoding is smaller; one of this many bytes or fewer is never
// written.
inline constexpr std::int32_t kWriteBackAbove = 50000;

// Whether the re-encoding replaces the stored picture. storedSize is the
// stored stream's size as the run keeps it (its low 32 bits). A re-encoding
// of the same size or larger is never written: a picture stored at a low
// quality would come back larger and worse.
inline bool writesBack(std::int32_t storedSize, std::int64_t shrunkSize) noexcept
{
    return storedSize > kWriteBackAbove && shrunkSize < storedSize;
}

// Re-encodes the picture that working holds: empties stream (its memory
// released), decodes working's JPEG bytes (EnsureJpeg has nothing to do after
// a load, EnsureBitmap decodes), encodes the bitmap at working's Quality and
// saves the fresh bytes into stream, whose position ends after them. Copies
// of working (an image box's) keep the bytes they had.
void reencode(TJPEGImage& working, TMemoryStream& stream);

// The run's steps on one stored picture, in its order: stream holds the stored
// bytes; working (at kShrunkQuality) loads them from the first byte, loaded()
// is called (the window shows the stored side there), working re-encodes into
// stream, and result loads the re-encoding from its first byte. Every failure
// (EJPEG for bytes that are no JPEG) leaves the call; stream then holds
// whatever the failed step left.
void shrinkStored(TJPEGImage& working, TJPEGImage& result, TMemoryStream& stream,
                  const std::function<void()>& loaded = {});

} // namespace dwindle
