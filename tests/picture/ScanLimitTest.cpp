// The limit on the scans of a progressive picture: pictures up to it decode,
// more are refused at once, whatever the decode.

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

class ScanLimit : public JpegDefaults {};

// ---- The scan limit ----

int scanCount(const Bytes& jpeg)
{
    const auto segments = tools::listSegments(jpeg);
    return static_cast<int>(
        std::count_if(segments.begin(), segments.end(), [](const auto& s) { return s.marker == 0xDA; }));
}

std::string decodeFailure(TJPEGImage& image)
{
    try {
        image.EnsureBitmap();
    } catch (const Exception& e) {
        return std::string(e.className()) + ": " + e.message();
    }
    return {};
}

const std::string kTooManyScans = "EJPEG: JPEG error: the picture has more than 100 scans";

// Progressive pictures up to the limit decode; one scan more is refused when
// decoding starts, after the header has loaded. The failure is met once.
TEST_F(ScanLimit, ProgressivePicturesDecodeUpToTheScanLimit)
{
    ASSERT_EQ(jpeg::kMaxScans, 100);
    for (const int scans : {10, 60, 100, 101}) {
        SCOPED_TRACE(std::to_string(scans) + " scans");
        const Bytes bytes = scans == 10 ? makeJpeg({.progressive = true}) : makeJpeg({.scans = scans});
        ASSERT_EQ(scanCount(bytes), scans);
        TJPEGImage image;
        load(image, bytes);
        EXPECT_EQ(image.Width(), 64);
        EXPECT_TRUE(image.ProgressiveOutput());
        if (scans <= 100) {
            EXPECT_EQ(decodeFailure(image), "");
            expectQuadrants(*image.Bitmap(), false, 24);
        } else {
            EXPECT_EQ(decodeFailure(image), kTooManyScans);
            ASSERT_NE(image.Bitmap(), nullptr);
            EXPECT_TRUE(image.Bitmap()->isNull());
            EXPECT_EQ(decodeFailure(image), "");
        }
    }
}

// A decoding time bomb: a progressive picture of 5000 scans of a few bytes
// each, every one a pass over four million pixels. It loads (the header ends
// at the first scan) and then fails at once instead of keeping the program
// busy for minutes.
TEST_F(ScanLimit, ManyThousandScansFailFast)
{
    const Bytes bomb = tools::repeatLastScan(makeJpeg({.width = 2048, .height = 2048, .progressive = true}), 5000);
    ASSERT_GT(scanCount(bomb), 5000);
    ASSERT_LT(bomb.size(), 400000u);
    test::Watchdog guard("decoding a picture of 5000 scans", std::chrono::seconds(30));
    TJPEGImage image;
    load(image, bomb);
    EXPECT_EQ(image.Width(), 2048);
    EXPECT_EQ(decodeFailure(image), kTooManyScans);
    TJPEGImage box;
    load(box, bomb);
    try {
        (void)box.VisiblePart({313, 313});
        ADD_FAILURE() << "the box's decode went through";
    } catch (const EJPEG& e) {
        EXPECT_EQ(std::string("EJPEG: ") + e.what(), kTooManyScans);
    }
}

} // namespace
} // namespace dwindle
