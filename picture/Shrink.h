#pragma once
// What shrinking a stored portrait means: re-encoding at quality 40, and
// writing the result back only when the stored picture was over 50000 bytes.
// The Run command, the tests and the benchmarks use these; nothing else says
// the numbers.

#include <cstdint>

namespace dwindle {

class TJPEGImage;
class TMemoryStream;

// The quality of the re-encoding; set on the run's working image.
inline constexpr int kShrunkQuality = 40;
// A stored picture of more bytes than this is replaced by its re-encoding,
// even when that is larger; one of this many bytes or fewer is never written.
inline constexpr std::int32_t kWriteBackAbove = 50000;

// Re-encodes the picture that working holds: empties stream (its memory
// released), decodes working's JPEG bytes (EnsureJpeg has nothing to do after
// a load, EnsureBitmap decodes), encodes the bitmap at working's Quality and
// saves the fresh bytes into stream, whose position ends after them. Copies
// of working (an image box's) keep the bytes they had.
void reencode(TJPEGImage& working, TMemoryStream& stream);

} // namespace dwindle
