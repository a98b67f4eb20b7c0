/*
 * Empties the stream, then decodes the working image and saves its fresh encoding there.
 */
#include "Shrink.h"

#include "JPEGImage.h"
#include "core/Stream.h"

namespace dwindle {

void reencode(TJPEGImage& working, TMemoryStream& stream)
{
    stream.Clear();
    working.EnsureJpeg();
    working.EnsureBitmap();
    working.Encode();
    working.SaveJpeg(stream);
}

} // namespace dwindle
