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

void shrinkStored(TJPEGImage& working, TJPEGImage& result, TMemoryStream& stream, const std::function<void()>& loaded)
{
    stream.SetPosition(0);
    working.LoadJpeg(stream);
    if (loaded)
        loaded();
    reencode(working, stream);
    stream.SetPosition(0);
    result.LoadJpeg(stream);
}

} // namespace dwindle
