/*
 * Helpers shared by the JPEG image suites. Bytes reach a TJPEGImage only through a TMemoryStream
 * rewound to its start, and come back through SaveJpeg into a fresh stream. jpegErrorOf turns an
 * EJPEG into its code and checks its message, so table tests compare plain ints. Pixel checks hold
 * the quadrant centres against tools::quadrantColour, reduced to luma for gray sources. Segment
 * edits use listSegments offsets, where a segment spans two marker bytes plus its declared length.
 */
#include "JpegTestSupport.h"

#include "core/Exceptions.h"
#include "picture/JpegCodec.h"

#include <algorithm>

namespace dwindle::tools {
// GoogleTest prints a recipe by its name alone.
void PrintTo(const NamedRecipe& r, std::ostream* os)
{
    *os << r.name;
}
} // namespace dwindle::tools

namespace dwindle::test {

std::unique_ptr<TMemoryStream> streamOf(const Bytes& bytes)
{
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBuffer(bytes.data(), bytes.size());
    // Rewound so a load reads from the first byte.
    s->SetPosition(0);
    return s;
}

void load(TJPEGImage& image, const Bytes& bytes)
{
    image.LoadJpeg(*streamOf(bytes));
}

Bytes savedBytes(TJPEGImage& image)
{
    TMemoryStream out;
    image.SaveJpeg(out);
    // Copies all Size() bytes from the stream's memory.
    return Bytes(out.Memory(), out.Memory() + out.Size());
}

// The message code of the EJPEG that work raises; -1 when it raises none.
int jpegErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EJPEG& e) {
        // Every EJPEG must carry "JPEG error #" followed by its code, such as "JPEG error #53".
        EXPECT_EQ(e.message(), "JPEG error #" + std::to_string(e.code()));
        return e.code();
    }
    return -1;
}

tools::Rgb pixelOf(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

void expectNear(tools::Rgb actual, tools::Rgb expected, int tolerance, const std::string& where)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

// The four quadrant centres show their colours (gray sources: their luma).
void expectQuadrants(const QImage& image, bool gray, int tolerance)
{
    const int w = image.width(), h = image.height();
    const int xs[] = {w / 4, w * 3 / 4}, ys[] = {h / 4, h * 3 / 4};
    for (int y : ys)
        for (int x : xs) {
            tools::Rgb want = tools::quadrantColour(x, y, w, h);
            if (gray) {
                // Rounded luma with per-thousand weights: pure red (255, 0, 0) gives (76245 + 500)
                // / 1000 = 76.
                const int l = (299 * want.r + 587 * want.g + 114 * want.b + 500) / 1000;
                want = {l, l, l};
            }
            expectNear(pixelOf(image, x, y), want, tolerance, "pixel " + std::to_string(x) + "," + std::to_string(y));
        }
}

Bytes withoutSegments(Bytes b, std::uint8_t marker)
{
    const auto segs = tools::listSegments(b);
    // Erases from the last match backwards, so the offsets of earlier matches stay valid.
    for (auto s = segs.rbegin(); s != segs.rend(); ++s)
        if (s->marker == marker)
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(s->offset),
                    b.begin() + static_cast<std::ptrdiff_t>(s->offset + 2 + s->length));
    return b;
}

Bytes withBogusTableAtFirstRestart(Bytes b)
{
    const auto segs = tools::listSegments(b);
    const auto rst = std::find_if(segs.begin(), segs.end(), [](const auto& s) { return s.marker == 0xD1; });
    if (rst == segs.end()) {
        ADD_FAILURE() << "the source has no restart marker";
        return b;
    }
    // Inserts five bytes, a DHT marker, a declared length of 3 and one byte, ahead of the marker
    // found.
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(rst->offset), {0xFF, 0xC4, 0x00, 0x03, 0x00});
    return b;
}

Bytes huge(int width, int height)
{
    Bytes b = tools::makeJpeg({.width = 16, .height = 16});
    tools::patchFrameSize(b, width, height);
    return b;
}

void JpegDefaults::SetUp()
{
    initJpegDefaults(24);
}

} // namespace dwindle::test
