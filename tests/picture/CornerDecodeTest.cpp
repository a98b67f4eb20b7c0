// Decoding only the corner of a picture that a picture box shows, held
// against a full decode of the same source by the real libjpeg.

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

class CornerDecodeTest : public JpegDefaults {};

// ---- Decoding only the corner that a picture box shows ----

QImage blankCanvas(QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(qRgb(0x12, 0x34, 0x56));
    return canvas;
}

// A part that a box keeps, drawn as the box draws it: at the top-left corner
// of a canvas of the box's size.
QImage onCanvas(const QImage& part, QSize visible)
{
    QImage canvas = blankCanvas(visible);
    QPainter painter(&canvas);
    painter.drawImage(QPoint(0, 0), part);
    return canvas;
}

// The box's corner as a full decode shows it.
QImage fullDecodeCorner(const Bytes& bytes, bool palette, QSize visible)
{
    TJPEGImage image;
    image.SetPaletteOutput(palette);
    load(image, bytes);
    image.EnsureBitmap();
    QImage canvas = blankCanvas(visible);
    QPainter painter(&canvas);
    image.DrawTo(painter, QRect(0, 0, image.Width(), image.Height()));
    return canvas;
}

class CornerDecode : public ::testing::TestWithParam<tools::NamedRecipe> {
protected:
    void SetUp() override { initJpegDefaults(24); }
};

// Sources with detail in every block (noise), so that any column or row
// decoded differently shows; the sizes are odd, iMCU-aligned, larger and
// smaller than the box.
std::vector<tools::NamedRecipe> cornerSources()
{
    std::vector<tools::NamedRecipe> list;
    auto add = [&](std::string name, JpegRecipe r) {
        r.noise = 40;
        list.push_back({std::move(name), r});
    };
    add("s420_317x401", {.width = 317, .height = 401});
    add("s422_317x401", {.width = 317, .height = 401, .lumaH = 2, .lumaV = 1});
    add("s444_317x401", {.width = 317, .height = 401, .lumaH = 1, .lumaV = 1});
    add("s440_317x401", {.width = 317, .height = 401, .lumaH = 1, .lumaV = 2});
    add("s411_401x333", {.width = 401, .height = 333, .lumaH = 4, .lumaV = 1});
    add("s420_480x640", {.width = 480, .height = 640});
    add("s420_1201x1599", {.width = 1201, .height = 1599});
    add("progressive_1201x1599", {.width = 1201, .height = 1599, .progressive = true});
    add("progressive422_317x401", {.width = 317, .height = 401, .lumaH = 2, .lumaV = 1, .progressive = true});
    add("non_interleaved_317x401", {.width = 317, .height = 401, .nonInterleaved = true});
    add("restart_markers_317x401", {.width = 317, .height = 401, .restartRows = 1});
    add("gray_317x401", {.width = 317, .height = 401, .coding = tools::Coding::Gray});
    add("gray_progressive_401x333", {.width = 401, .height = 333, .coding = tools::Coding::Gray, .progressive = true});
    add("rgb_coded_317x401", {.width = 317, .height = 401, .coding = tools::Coding::RGB});
    add("cmyk_317x401", {.width = 317, .height = 401, .coding = tools::Coding::CMYK});
    add("ycck_317x401", {.width = 317, .height = 401, .coding = tools::Coding::YCCKAdobeInverted});
    add("arithmetic_317x401", {.width = 317, .height = 401, .arithmetic = true});
    add("smaller_than_box_100x80", {.width = 100, .height = 80});
    add("narrow_37x401", {.width = 37, .height = 401});
    add("wide_401x37", {.width = 401, .height = 37});
    return list;
}

// What the box shows of a copy that decodes only its corner is what a full
// decode shows, pixel for pixel: with and without palette output, for the
// box's 313 x 313, a corner that ends on a column-block boundary, and a
// narrow one. And the decode is partial: the rows below the corner are never
// decoded, nor (unquantized output) the columns to its right, and Width and
// Height stay the picture's.
TEST_P(CornerDecode, ShowsThePixelsOfAFullDecode)
{
    const JpegRecipe& recipe = GetParam().recipe;
    const Bytes bytes = makeJpeg(recipe);
    const bool gray = recipe.coding == tools::Coding::Gray;
    for (const bool palette : {false, true}) {
        for (const QSize visible : {QSize(313, 313), QSize(320, 320), QSize(17, 300)}) {
            SCOPED_TRACE(std::string(palette ? "palette " : "24-bit ") + std::to_string(visible.width()) + "x" +
                         std::to_string(visible.height()));
            TJPEGImage box;
            box.SetPaletteOutput(palette);
            load(box, bytes);
            // What a picture box keeps to show: the visible corner, 32-bit.
            const QImage kept = box.VisiblePart(visible);
            EXPECT_EQ(kept.format(), QImage::Format_RGB32);
            EXPECT_EQ(kept.size(), visible.boundedTo(QSize(recipe.width, recipe.height)));
            ASSERT_EQ(onCanvas(kept, visible), fullDecodeCorner(bytes, palette, visible));
            EXPECT_EQ(box.Width(), recipe.width);
            EXPECT_EQ(box.Height(), recipe.height);

            if (visible.width() >= recipe.width && visible.height() >= recipe.height) {
                EXPECT_NE(box.Bitmap(), nullptr) << "a picture that shows whole is decoded whole";
                EXPECT_EQ(box.DisplayBitmap(), nullptr);
                continue;
            }
            EXPECT_EQ(box.Bitmap(), nullptr);
            ASSERT_NE(box.DisplayBitmap(), nullptr);
            const QImage& part = *box.DisplayBitmap();
            EXPECT_EQ(part.height(), std::min(visible.height(), recipe.height));
            const bool fourComponents =
                recipe.coding == tools::Coding::CMYK || recipe.coding == tools::Coding::YCCKAdobeInverted;
            const bool quantized = (palette || gray) && !fourComponents;
            if (quantized) {
                EXPECT_EQ(part.width(), recipe.width) << "dithering needs every column";
            } else if (visible.width() + 33 <= recipe.width) {
                EXPECT_LE(part.width(), visible.width() + 33) << "columns right of the corner decoded";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, CornerDecode, ::testing::ValuesIn(cornerSources()),
                         [](const auto& p) { return p.param.name; });

// The part a box keeps shows the same pixels after the image object has gone
// and a next picture has been decoded into pooled pixel buffers.
TEST_F(CornerDecodeTest, VisiblePartOutlivesItsImage)
{
    const Bytes first = makeJpeg({.width = 640, .height = 480, .quality = 85, .noise = 40});
    const Bytes second = makeJpeg({.width = 640, .height = 480, .quality = 60, .noise = 90});
    const QSize box(313, 313);
    const QImage expected = fullDecodeCorner(first, false, box);
    QImage part;
    {
        TJPEGImage image;
        load(image, first);
        part = image.VisiblePart(box);
    }
    for (int i = 0; i < 3; ++i) {
        TJPEGImage next;
        load(next, second);
        ASSERT_NE(next.VisiblePart(box), expected);
    }
    EXPECT_EQ(part, expected);
}

// A copy that decodes only its corner meets, once, every failure that a full
// decode meets before its first row: the header, the start of decompression,
// the memory budget of the whole picture, the scan limit.
TEST_F(CornerDecodeTest, CornerDecodeFailsAsAFullDecodeOnce)
{
    Bytes manyScans = makeJpeg({.width = 640, .height = 480, .scans = jpeg::kMaxScans + 1});
    const struct {
        const char* name;
        Bytes bytes;
    } table[] = {
        {"no_bytes", {}},
        {"no_quant_table", withoutSegments(makeJpeg({.width = 640, .height = 480}), 0xDB)},
        {"over_the_memory_budget", huge(65500, 65500)},
        {"too_many_scans", manyScans},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        std::string full;
        {
            TJPEGImage whole;
            load(whole, c.bytes);
            try {
                whole.EnsureBitmap();
            } catch (const Exception& e) {
                full = std::string(e.className()) + ": " + e.message();
            }
        }
        ASSERT_FALSE(full.empty()) << "a full decode fails";

        TJPEGImage box;
        load(box, c.bytes);
        std::string shown;
        try {
            (void)box.VisiblePart({313, 313});
        } catch (const Exception& e) {
            shown = std::string(e.className()) + ": " + e.message();
        }
        EXPECT_EQ(shown, full);
        EXPECT_NO_THROW((void)box.VisiblePart({313, 313})) << "met once";
        EXPECT_EQ(box.Width(), box.Data()->Width);
    }
}

} // namespace
} // namespace dwindle
