#pragma once
// The re-encoding of one stored portrait: the quality it is made at, and the
// work itself. The run's rules (run/RowRules.h) decide what becomes of it.

namespace dwindle {

class TJPEGImage;
class TMemoryStream;

// The quality of the re-encoding; set on the run's working image.
inline constexpr int kShrunkQuality = 40;

// Re-encodes the picture that working holds: empties stream (its memory
// released), decodes working's JPEG bytes (EnsureJpeg has nothing to do after
// a load, EnsureBitmap decodes), encodes the bitmap at working's Quality and
// saves the fresh bytes into stream, whose position ends after them. Copies
// of working (an image box's) keep the bytes they had.
void reencode(TJPEGImage& working, TMemoryStream& stream);

} // namespace dwindle
