// The pool of pixel buffers behind the image object's large bitmaps, against
// the real libjpeg.

#include "JpegTestSupport.h"

#include "core/Exceptions.h"
#include "core/Stream.h"
#include "picture/JPEGImage.h"
#include "picture/JpegCodec.h"
#include "picture/PictureFormats.h"
#include "picture/PixelBuffers.h"
#include "tests/support/watchdog/Watchdog.h"
#include "tools/JpegFixtures.h"

#include <QPainter>
#include <QRect>

#include <gtest/gtest.h>

#include <cstdio>
#include <jerror.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace dwindle {
namespace {

using namespace test;
using tools::JpegRecipe;
using tools::makeJpeg;
using tools::Rgb;

class PixelBuffers : public JpegDefaults {};

// Large bitmaps come from the pool of pixel buffers: a freed one serves the
// next bitmap of its size, copies keep it alive, and a decode that fails
// midway leaves its partly filled bitmap usable as before.
TEST_F(PixelBuffers, LargeBitmapsReusePooledPixelBuffers)
{
    releasePixelBuffers();
    constexpr int kW = 480, kH = 640; // 921600 bytes of 24-bit pixels: pooled
    const std::size_t bufferBytes = static_cast<std::size_t>(kW * 3) * kH;
    static_assert(static_cast<std::size_t>(kW * 3) * kH >= kPooledMinimumBytes);

    // A freed buffer holding garbage is taken by the decode and overwritten.
    const uchar* buffer = nullptr;
    {
        QImage dirty = allocateBitmap(kW, kH, QImage::Format_BGR888);
        ASSERT_FALSE(dirty.isNull());
        EXPECT_EQ(dirty.bytesPerLine(), kW * 3);
        dirty.fill(Qt::magenta);
        buffer = dirty.constBits();
    }
    EXPECT_EQ(pixelBufferPoolState().count, 1u);
    EXPECT_EQ(pixelBufferPoolState().bytes, bufferBytes);

    auto first = std::make_unique<TJPEGImage>();
    load(*first, makeJpeg({.width = kW, .height = kH}));
    first->EnsureBitmap();
    EXPECT_EQ(first->Bitmap()->constBits(), buffer) << "the free buffer of that size is reused";
    EXPECT_EQ(pixelBufferPoolState().count, 0u);
    expectQuadrants(*first->Bitmap(), false, 24);

    // A picture box's copy outlives the source and keeps the buffer.
    auto box = std::make_unique<TJPEGImage>();
    box->ShareFrom(*first);
    first.reset();
    ASSERT_NE(box->Bitmap(), nullptr);
    EXPECT_EQ(box->Bitmap()->constBits(), buffer);
    EXPECT_EQ(pixelBufferPoolState().count, 0u) << "still in use by the copy";
    expectQuadrants(*box->Bitmap(), false, 24);

    // Writing to a copy of the bitmap moves the copy, never the shared pixels.
    QImage written = *box->Bitmap();
    written.setPixel(kW / 4, kH / 4, qRgb(0, 0, 0));
    EXPECT_NE(written.constBits(), buffer);
    expectQuadrants(*box->Bitmap(), false, 24);
    written = QImage();

    box.reset();
    EXPECT_EQ(pixelBufferPoolState().count, 1u) << "the last holder gave the buffer back";

    // The next decode of that size, failing after its rows, gets the same
    // buffer and keeps the partly decoded bitmap usable.
    const Bytes bad = withBogusTableAtFirstRestart(
        makeJpeg({.width = kW, .height = kH, .coding = tools::Coding::CMYKAdobeInverted, .restartRows = 1}));
    TJPEGImage failed;
    load(failed, bad);
    EXPECT_NE(jpegErrorOf([&] { failed.EnsureBitmap(); }), -1);
    ASSERT_NE(failed.Bitmap(), nullptr);
    EXPECT_EQ(failed.Bitmap()->size(), QSize(kW, kH));
    EXPECT_EQ(failed.Bitmap()->constBits(), buffer);
    EXPECT_NO_THROW(failed.EnsureBitmap());
    QImage canvas(kW, kH, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        failed.DrawTo(painter, QRect(0, 0, kW, kH));
    }
    expectNear(pixelOf(canvas, kW / 4, 2), {255, 0, 0}, 24, "first rows of the failed decode");

    // Small bitmaps stay plain heap images and leave the pool alone.
    TJPEGImage small;
    load(small, makeJpeg({}));
    small.EnsureBitmap();
    EXPECT_EQ(pixelBufferPoolState().count, 0u);
    releasePixelBuffers();
}

} // namespace
} // namespace dwindle
