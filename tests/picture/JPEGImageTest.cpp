// The JPEG image object against the real libjpeg: sources of every layout
// made by JpegFixtures, decoded, re-encoded and taken apart again.

#include "JPEGImage.h"
#include "JpegCodec.h"
#include "JpegFixtures.h"
#include "PictureFormats.h"
#include "PixelBuffers.h"

#include "Exceptions.h"
#include "Stream.h"
#include "Watchdog.h"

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

// Failures of the table tests name the source. In the recipe's own namespace,
// where GoogleTest looks for it.
namespace dwindle::tools {
void PrintTo(const NamedRecipe& r, std::ostream* os)
{
    *os << r.name;
}
} // namespace dwindle::tools

namespace dwindle {
namespace {

using tools::JpegRecipe;
using tools::makeJpeg;
using tools::Rgb;

using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<TMemoryStream> streamOf(const Bytes& bytes)
{
    auto s = std::make_unique<TMemoryStream>();
    s->WriteBuffer(bytes.data(), bytes.size());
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
    return Bytes(out.Memory(), out.Memory() + out.Size());
}

// The message code of the EJPEG that work raises; -1 when it raises none.
int jpegErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.message(), "JPEG error #" + std::to_string(e.code()));
        return e.code();
    }
    return -1;
}

Rgb pixelOf(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

void expectNear(Rgb actual, Rgb expected, int tolerance, const std::string& where)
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
            Rgb want = tools::quadrantColour(x, y, w, h);
            if (gray) {
                const int l = (299 * want.r + 587 * want.g + 114 * want.b + 500) / 1000;
                want = {l, l, l};
            }
            expectNear(pixelOf(image, x, y), want, tolerance,
                       "pixel " + std::to_string(x) + "," + std::to_string(y));
        }
}

// Table K.3, the standard luminance DC Huffman table, as a DHT segment.
const Bytes kStandardLumaDcSegment = {0xFF, 0xC4, 0x00, 0x1F, 0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                      0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

Bytes segmentBytes(const Bytes& jpeg, const tools::Segment& s)
{
    return Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(s.offset),
                 jpeg.begin() + static_cast<std::ptrdiff_t>(s.offset + 2 + s.length));
}

class JPEGImageTest : public ::testing::Test {
protected:
    void SetUp() override { initJpegDefaults(24); }
};

// ---- One table over sources of every layout ----

class SourceTable : public ::testing::TestWithParam<tools::NamedRecipe> {
protected:
    void SetUp() override { initJpegDefaults(24); }
};

TEST_P(SourceTable, LoadsDecodesAndReencodes)
{
    const JpegRecipe& recipe = GetParam().recipe;
    const bool gray = recipe.coding == tools::Coding::Gray;
    const bool multiScan = recipe.progressive || recipe.nonInterleaved;
    const Bytes source = makeJpeg(recipe);

    TJPEGImage image;
    image.SetQuality(40);
    load(image, source);
    EXPECT_EQ(image.Width(), recipe.width);
    EXPECT_EQ(image.Height(), recipe.height);
    EXPECT_EQ(image.ProgressiveOutput(), multiScan);
    EXPECT_EQ(image.Bitmap(), nullptr) << "loading decodes nothing";

    image.EnsureJpeg();
    EXPECT_EQ(savedBytes(image), source) << "EnsureJpeg after a load keeps the loaded bytes";

    image.EnsureBitmap();
    ASSERT_NE(image.Bitmap(), nullptr);
    const QImage decoded = *image.Bitmap();
    EXPECT_EQ(decoded.width(), recipe.width);
    EXPECT_EQ(decoded.height(), recipe.height);
    if (gray) {
        ASSERT_EQ(decoded.format(), QImage::Format_Indexed8);
        ASSERT_EQ(decoded.colorTable().size(), 236);
        for (int j = 0; j < 236; ++j) {
            const int v = (255 * j + 117) / 235;
            ASSERT_EQ(decoded.colorTable()[j], qRgb(v, v, v)) << "gray level " << j;
        }
    } else {
        EXPECT_EQ(decoded.format(), QImage::Format_BGR888);
    }
    expectQuadrants(decoded, gray, 24);

    image.Encode();
    const Bytes encoded = savedBytes(image);
    EXPECT_EQ(image.Bitmap()->format(), decoded.format()) << "the held bitmap stays as decoded";

    // The form of the re-encoding: JFIF 1.01 1:1, nothing of the source's own
    // segments, SOF0 with the standard tables or SOF2 with optimized ones.
    ASSERT_GE(encoded.size(), 20u);
    const Bytes jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                        0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 20), jfif);
    const auto segments = tools::listSegments(encoded);
    std::vector<std::uint8_t> markers;
    for (const auto& s : segments)
        markers.push_back(s.marker);
    const auto frame = std::find_if(segments.begin(), segments.end(),
                                    [](const auto& s) { return s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 && s.marker != 0xCC; });
    ASSERT_NE(frame, segments.end());
    EXPECT_EQ(encoded[frame->offset + 9], 3) << "three components, also from a gray source";
    if (multiScan) {
        EXPECT_EQ(frame->marker, 0xC2);
        EXPECT_GT(std::count(markers.begin(), markers.end(), 0xDA), 3);
        const auto dht = std::find_if(segments.begin(), segments.end(), [](const auto& s) { return s.marker == 0xC4; });
        ASSERT_NE(dht, segments.end());
        EXPECT_NE(segmentBytes(encoded, *dht), kStandardLumaDcSegment) << "progressive tables are optimized";
    } else {
        const std::vector<std::uint8_t> baseline = {0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9};
        EXPECT_EQ(markers, baseline);
        EXPECT_EQ(segmentBytes(encoded, segments[4]), kStandardLumaDcSegment);
    }

    // Colours survive the round trip.
    TJPEGImage result;
    load(result, encoded);
    EXPECT_EQ(result.Width(), recipe.width);
    EXPECT_EQ(result.Height(), recipe.height);
    EXPECT_EQ(result.ProgressiveOutput(), multiScan);
    result.EnsureBitmap();
    EXPECT_EQ(result.Bitmap()->format(), QImage::Format_BGR888);
    expectQuadrants(*result.Bitmap(), gray, 40);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceTable, ::testing::ValuesIn(tools::standardRecipes()),
                         [](const auto& p) { return p.param.name; });

// ---- The exact bytes of a quality-40 re-encoding ----

TEST_F(JPEGImageTest, Quality40HeaderAndTables)
{
    TJPEGImage image;
    image.SetQuality(40);
    load(image, makeJpeg({}));
    image.EnsureBitmap();
    image.Encode();
    const Bytes out = savedBytes(image);

    const Bytes prefix = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01,
                          0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    ASSERT_GT(out.size(), prefix.size() + 64 + 69);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 25), prefix);
    const Bytes luminance = {20, 14, 15, 18, 15, 13, 20, 18, 16, 18, 23, 21, 20, 24, 30, 50,
                             33, 30, 28, 28, 30, 61, 44, 46, 36, 50, 73, 64, 76, 75, 71, 64,
                             70, 69, 80, 90, 115, 98, 80, 85, 109, 86, 69, 70, 100, 136, 101, 109,
                             119, 123, 129, 130, 129, 78, 96, 141, 151, 140, 125, 150, 115, 126, 129, 124};
    EXPECT_EQ(Bytes(out.begin() + 25, out.begin() + 89), luminance);

    // The chrominance table: FF DB 00 43 01, then 64 entries in zigzag order.
    const std::size_t chroma = 89;
    EXPECT_EQ(Bytes(out.begin() + chroma, out.begin() + chroma + 5), (Bytes {0xFF, 0xDB, 0x00, 0x43, 0x01}));
    static const int zigzag[64] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    int outside = 0;
    for (int k = 0; k < 64; ++k) {
        const int row = zigzag[k] / 8, col = zigzag[k] % 8;
        if (row >= 4 || col >= 4) {
            ++outside;
            EXPECT_EQ(out[chroma + 5 + static_cast<std::size_t>(k)], 124) << "chrominance entry " << row << "," << col;
        }
    }
    EXPECT_EQ(outside, 48);
}

// ---- Malformed and hostile sources ----

struct BadSource {
    const char* name;
    std::function<Bytes()> make;
    int loadError;   // EJPEG code from LoadJpeg, -1 for none
    int decodeError; // EJPEG code from EnsureBitmap, -1 for none (after a load that succeeded)
};

// Where the entropy-coded data of the first scan begins.
std::size_t entropyStart(const Bytes& jpeg)
{
    for (const auto& s : tools::listSegments(jpeg))
        if (s.marker == 0xDA)
            return s.offset + 2 + s.length;
    throw std::runtime_error("no scan");
}

// The picture cut inside its entropy-coded data, keeping that share of it.
Bytes truncated(double keep)
{
    Bytes b = makeJpeg({.width = 96, .height = 96});
    const std::size_t start = entropyStart(b);
    b.resize(start + static_cast<std::size_t>(static_cast<double>(b.size() - start) * keep));
    return b;
}

Bytes damaged()
{
    Bytes b = makeJpeg({.width = 96, .height = 96});
    const std::size_t start = entropyStart(b);
    for (std::size_t i = start + 10; i < b.size() - 20; i += 7)
        b[i] = static_cast<std::uint8_t>(b[i] ^ 0x5A) == 0xFF ? 0x00 : static_cast<std::uint8_t>(b[i] ^ 0x5A);
    return b;
}

Bytes withByte(Bytes b, std::uint8_t marker, std::size_t at, std::uint8_t value)
{
    for (const auto& s : tools::listSegments(b))
        if (s.marker == marker) {
            b[s.offset + at] = value;
            break;
        }
    return b;
}

Bytes withoutSegments(Bytes b, std::uint8_t marker)
{
    const auto segs = tools::listSegments(b);
    for (auto s = segs.rbegin(); s != segs.rend(); ++s)
        if (s->marker == marker)
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(s->offset),
                    b.begin() + static_cast<std::ptrdiff_t>(s->offset + 2 + s->length));
    return b;
}

Bytes huge(int width, int height)
{
    Bytes b = makeJpeg({.width = 16, .height = 16});
    tools::patchFrameSize(b, width, height);
    return b;
}

TEST_F(JPEGImageTest, MalformedSourcesFailWithLibjpegCodes)
{
    const BadSource table[] = {
        {"bmp_file", [] { return Bytes {0x42, 0x4D, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00}; }, JERR_NO_SOI, -1},
        {"one_ff_byte", [] { return Bytes {0xFF}; }, JERR_NO_SOI, -1},
        {"soi_only", [] { return Bytes {0xFF, 0xD8}; }, JERR_NO_IMAGE, -1},
        {"twelve_bit_precision", [] { return withByte(makeJpeg({}), 0xC0, 4, 12); }, JERR_BAD_PRECISION, -1},
        {"lossless_frame", [] { return withByte(makeJpeg({}), 0xC0, 1, 0xC3); }, JERR_SOF_UNSUPPORTED, -1},
        {"zero_width", [] { return huge(0, 16); }, JERR_EMPTY_IMAGE, -1},
        {"above_65500", [] { return huge(16, 65535); }, JERR_IMAGE_TOO_BIG, -1},
        {"bad_segment_length", [] { return withByte(makeJpeg({}), 0xDB, 3, 0x10); }, JERR_BAD_LENGTH, -1},
        {"no_quant_table", [] { return withoutSegments(makeJpeg({}), 0xDB); }, -1, JERR_NO_QUANT_TABLE},
        // libjpeg-turbo supplies the standard Huffman tables when none is given.
        {"no_huffman_tables", [] { return withoutSegments(makeJpeg({}), 0xC4); }, -1, -1},
        {"truncated_entropy_data", [] { return truncated(0.6); }, -1, -1},
        {"cut_after_scan_header", [] { return truncated(0.0); }, -1, -1},
        {"damaged_entropy_data", damaged, -1, -1},
    };
    for (const BadSource& c : table) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.make();
        TJPEGImage image;
        EXPECT_EQ(jpegErrorOf([&] { load(image, bytes); }), c.loadError);
        if (c.loadError != -1) {
            EXPECT_EQ(image.Width(), 0);
            EXPECT_EQ(image.Height(), 0);
            continue;
        }
        EXPECT_EQ(jpegErrorOf([&] { image.EnsureBitmap(); }), c.decodeError);
        ASSERT_NE(image.Bitmap(), nullptr);
        if (c.decodeError == -1) {
            EXPECT_FALSE(image.Bitmap()->isNull());
            EXPECT_EQ(image.Width(), image.Data()->Width);
            image.Encode(); // a damaged picture still re-encodes
            EXPECT_GT(savedBytes(image).size(), 100u);
        }
    }
}

TEST_F(JPEGImageTest, HostileSizeFailsAsOutOfMemoryBeforeAllocating)
{
    const Bytes sources[] = {huge(65500, 65500), [] {
                                 Bytes b = makeJpeg({.width = 16, .height = 16, .progressive = true});
                                 tools::patchFrameSize(b, 65500, 65500);
                                 return b;
                             }()};
    for (const Bytes& bytes : sources) {
        TJPEGImage image;
        load(image, bytes);
        EXPECT_EQ(image.Width(), 65500);
        EXPECT_EQ(image.Height(), 65500);
        try {
            image.EnsureBitmap();
            ADD_FAILURE() << "no failure";
        } catch (const EOutOfMemory& e) {
            EXPECT_STREQ(e.what(), "Out of memory");
        }
        ASSERT_NE(image.Bitmap(), nullptr);
        EXPECT_TRUE(image.Bitmap()->isNull()) << "the empty bitmap stays attached";
        EXPECT_NO_THROW(image.EnsureBitmap());
    }
    // Just inside the budget the decode goes ahead: a gray picture of
    // 30000 x 30000 needs 900 MB.
    EXPECT_LT(std::uint64_t {30000} * 30000, jpeg::kDecodeBudget);
    EXPECT_GT(std::uint64_t {65500} * 65500, jpeg::kDecodeBudget);
}

TEST_F(JPEGImageTest, ArithmeticCodingDecodesWithLibjpegTurbo)
{
    // libjpeg-turbo decodes arithmetic coding, so error 1 ("arithmetic coding
    // is not implemented") never comes; such a picture shrinks like any other
    // and is written back with Huffman coding.
    const Bytes source = makeJpeg({.arithmetic = true});
    ASSERT_NE(std::find(source.begin(), source.end(), 0xC9), source.end()) << "SOF9 in the source";
    TJPEGImage image;
    load(image, source);
    EXPECT_EQ(jpegErrorOf([&] { image.EnsureBitmap(); }), -1);
    image.Encode();
    const auto segs = tools::listSegments(savedBytes(image));
    EXPECT_EQ(segs[3].marker, 0xC0);
}

// ---- States of the object ----

TEST_F(JPEGImageTest, FreshAndEmptyObjects)
{
    TJPEGImage fresh;
    EXPECT_EQ(fresh.Width(), 0);
    EXPECT_EQ(fresh.Height(), 0);
    EXPECT_EQ(fresh.Quality(), 90);
    EXPECT_EQ(fresh.Data()->Data, nullptr) << "no buffer at all";
    fresh.EnsureJpeg();
    ASSERT_NE(fresh.Data()->Data, nullptr);
    EXPECT_EQ(fresh.Data()->Data->Size(), 0);
    EXPECT_TRUE(savedBytes(fresh).empty());

    // A load from a stream at its end takes zero bytes.
    TJPEGImage empty;
    int changes = 0;
    empty.OnChange = [&] { ++changes; };
    empty.SetProgressiveOutput(true);
    TMemoryStream atEnd;
    atEnd.WriteBuffer("abc", 3);
    empty.LoadJpeg(atEnd);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_TRUE(empty.ProgressiveOutput()) << "a load of zero bytes keeps the flag";
    const TJPEGData* record = empty.Data().get();
    empty.EnsureJpeg();
    EXPECT_EQ(empty.Data().get(), record) << "no re-encode after a load";
    EXPECT_TRUE(savedBytes(empty).empty());
    EXPECT_EQ(jpegErrorOf([&] { empty.EnsureBitmap(); }), JERR_INPUT_EMPTY);
    ASSERT_NE(empty.Bitmap(), nullptr);
    EXPECT_TRUE(empty.Bitmap()->isNull());
    // The failure is met once; drawing afterwards shows the empty bitmap.
    EXPECT_NO_THROW(empty.EnsureBitmap());
    QImage canvas(8, 8, QImage::Format_RGB32);
    QPainter painter(&canvas);
    EXPECT_NO_THROW(empty.DrawTo(painter, QRect(0, 0, 8, 8)));

    // Encode without a bitmap leaves zero bytes.
    TJPEGImage loaded;
    load(loaded, makeJpeg({}));
    loaded.Encode();
    EXPECT_TRUE(savedBytes(loaded).empty());
    EXPECT_THROW(loaded.SetSize(10, 10), EInvalidGraphicOperation);
    try {
        loaded.SetSize(1, 1);
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot change the size of a JPEG image");
    }
}

TEST_F(JPEGImageTest, FailedLoadLeavesFreshRecordWithTheBytes)
{
    TJPEGImage image;
    load(image, makeJpeg({.progressive = true}));
    image.EnsureBitmap();
    ASSERT_TRUE(image.ProgressiveOutput());
    int changes = 0;
    image.OnChange = [&] { ++changes; };
    const Bytes bmp = {0x42, 0x4D, 1, 2, 3, 4};
    EXPECT_EQ(jpegErrorOf([&] { load(image, bmp); }), JERR_NO_SOI);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(image.Bitmap(), nullptr);
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_TRUE(image.ProgressiveOutput());
    EXPECT_EQ(savedBytes(image), bmp);
}

// A stream whose size promises 100 bytes and that delivers the first 10 of
// a JPEG file.
class ShortStream final : public TStream {
public:
    std::int64_t Size() const override { return 100; }
    std::int64_t Position() const override { return position_; }
    void SetPosition(std::int64_t p) override { position_ = p; }
    std::size_t Read(void* buffer, std::size_t count) override
    {
        static const std::uint8_t head[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
        const std::size_t n = position_ >= 10 ? 0 : std::min<std::size_t>(count, 10 - static_cast<std::size_t>(position_));
        std::memcpy(buffer, head + position_, n);
        position_ += static_cast<std::int64_t>(n);
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }

private:
    std::int64_t position_ = 0;
};

TEST_F(JPEGImageTest, ShortStreamIsAReadError)
{
    TJPEGImage image;
    ShortStream s;
    try {
        image.LoadJpeg(s);
        ADD_FAILURE() << "no failure";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(savedBytes(image).size(), 10u) << "the record keeps what the stream delivered";
}

TEST_F(JPEGImageTest, DecodeFailureAfterTheRowsKeepsTheBitmap)
{
    // A bogus table segment in place of a restart marker: libjpeg meets it
    // when the scan ends, after the rows are out.
    Bytes b = makeJpeg({.width = 64, .height = 64, .restartRows = 1});
    const auto segs = tools::listSegments(b);
    const auto rst = std::find_if(segs.begin(), segs.end(), [](const auto& s) { return s.marker == 0xD1; });
    ASSERT_NE(rst, segs.end());
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(rst->offset), {0xFF, 0xC4, 0x00, 0x03, 0x00});
    TJPEGImage image;
    load(image, b);
    EXPECT_NE(jpegErrorOf([&] { image.EnsureBitmap(); }), -1);
    ASSERT_NE(image.Bitmap(), nullptr);
    EXPECT_EQ(image.Bitmap()->size(), QSize(64, 64)) << "the partly decoded bitmap stays";
    EXPECT_EQ(image.Width(), 64);
    EXPECT_NO_THROW(image.EnsureBitmap());
}

TEST_F(JPEGImageTest, ShareFromKeepsTheCopysPicture)
{
    TJPEGImage source;
    source.SetQuality(40);
    const Bytes original = makeJpeg({});
    load(source, original);

    auto copy = std::make_unique<TJPEGImage>();
    copy->ShareFrom(source);
    EXPECT_EQ(copy->Quality(), 90);
    EXPECT_EQ(copy->Data(), source.Data()) << "one record, two holders";
    EXPECT_EQ(copy->Bitmap(), nullptr);

    source.EnsureBitmap();
    source.Encode();
    EXPECT_NE(copy->Data(), source.Data());
    EXPECT_EQ(savedBytes(*copy), original);

    // A copy taken from a decoded object gets its own bitmap.
    TJPEGImage decodedCopy;
    decodedCopy.ShareFrom(source);
    ASSERT_NE(decodedCopy.Bitmap(), nullptr);
    EXPECT_EQ(decodedCopy.Bitmap()->size(), QSize(64, 48));

    {
        TJPEGImage temporary;
        load(temporary, makeJpeg({.width = 20, .height = 10}));
        copy->ShareFrom(temporary);
    }
    EXPECT_EQ(copy->Width(), 20);
    QImage canvas(20, 10, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        copy->DrawTo(painter, QRect(0, 0, 20, 10));
    }
    expectNear(pixelOf(canvas, 2, 2), {255, 0, 0}, 24, "top-left of the drawn copy");
    expectNear(pixelOf(canvas, 17, 2), {0, 0, 255}, 24, "top-right of the drawn copy");
}

// The bytes an image holds stay what it loaded or encoded, whatever is
// written afterwards to the streams it loaded from or saved into.
TEST_F(JPEGImageTest, HeldBytesOutliveWritesToTheirStreams)
{
    const Bytes original = makeJpeg({});
    TMemoryStream stream;
    stream.WriteBuffer(original.data(), original.size());
    stream.SetPosition(0);
    TJPEGImage image;
    image.LoadJpeg(stream);
    stream.SetPosition(0);
    stream.WriteBuffer("\x00\x00", 2);
    stream.Memory()[original.size() / 2] ^= 0xFF;
    EXPECT_EQ(savedBytes(image), original);

    image.EnsureBitmap();
    image.Encode();
    const Bytes encoded = savedBytes(image);
    TMemoryStream saved;
    image.SaveJpeg(saved);
    saved.Memory()[0] = 0;
    saved.SetPosition(saved.Size());
    saved.WriteBuffer("tail", 4);
    EXPECT_EQ(savedBytes(image), encoded);
    EXPECT_EQ(saved.Size(), static_cast<std::int64_t>(encoded.size()) + 4);
}

// Large bitmaps come from the pool of pixel buffers: a freed one serves the
// next bitmap of its size, copies keep it alive, and a decode that fails
// midway leaves its partly filled bitmap usable as before.
TEST_F(JPEGImageTest, LargeBitmapsReusePooledPixelBuffers)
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
    Bytes bad = makeJpeg({.width = kW, .height = kH, .coding = tools::Coding::CMYKAdobeInverted, .restartRows = 1});
    const auto segs = tools::listSegments(bad);
    const auto rst = std::find_if(segs.begin(), segs.end(), [](const auto& s) { return s.marker == 0xD1; });
    ASSERT_NE(rst, segs.end());
    bad.insert(bad.begin() + static_cast<std::ptrdiff_t>(rst->offset), {0xFF, 0xC4, 0x00, 0x03, 0x00});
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

TEST_F(JPEGImageTest, DrawToCopiesPixelsAndScalesWithoutSmoothing)
{
    TJPEGImage image;
    load(image, makeJpeg({.width = 32, .height = 32}));
    QImage canvas(80, 80, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        image.DrawTo(painter, QRect(4, 4, 32, 32));
        image.DrawTo(painter, QRect(0, 40, 64, 32)); // twice as wide
        EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform)) << "the canvas's hints are kept";
    }
    const QImage& bitmap = *image.Bitmap();
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 32; x += 3)
            ASSERT_EQ(canvas.pixel(x + 4, y + 4), bitmap.pixel(x, y) | 0xFF000000u) << x << "," << y;
    // Columns are repeated: each scaled pixel equals a bitmap pixel.
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(canvas.pixel(x, 40 + 16), bitmap.pixel(x / 2, 16) | 0xFF000000u) << x;
}

TEST_F(JPEGImageTest, PaletteOutputQuantizesAndReencodesExpanded)
{
    initJpegDefaults(8);
    EXPECT_TRUE(jpegDefaults().PaletteOutput);
    TJPEGImage image;
    initJpegDefaults(24);
    EXPECT_TRUE(image.PaletteOutput()) << "settings are copied when the object is made";
    EXPECT_FALSE(jpegDefaults().PaletteOutput);

    load(image, makeJpeg({}));
    image.EnsureBitmap();
    const QImage& bitmap = *image.Bitmap();
    ASSERT_EQ(bitmap.format(), QImage::Format_Indexed8);
    EXPECT_GT(bitmap.colorTable().size(), 0);
    EXPECT_LE(bitmap.colorTable().size(), 236);
    expectQuadrants(bitmap, false, 24);
    image.Encode();
    EXPECT_EQ(image.Bitmap()->format(), QImage::Format_Indexed8);
    TJPEGImage result;
    load(result, savedBytes(image));
    result.EnsureBitmap();
    expectQuadrants(*result.Bitmap(), false, 40);

    // Four-component pictures decode to 24 bits even with palette output.
    image.SetPaletteOutput(true);
    load(image, makeJpeg({.coding = tools::Coding::CMYKAdobeInverted}));
    image.EnsureBitmap();
    EXPECT_EQ(image.Bitmap()->format(), QImage::Format_BGR888);
}

TEST_F(JPEGImageTest, DefaultsAndFormats)
{
    initJpegDefaults(32);
    const TJPEGSettings& d = jpegDefaults();
    EXPECT_EQ(d.Quality, 90);
    EXPECT_FALSE(d.PaletteOutput);
    EXPECT_TRUE(d.Smoothing);
    EXPECT_FALSE(d.GrayScale || d.Performance || d.ProgressiveDisplay || d.ProgressiveOutput);
    EXPECT_EQ(d.Scale, TJPEGScale::jsFullSize);
    TJPEGImage a;
    a.SetQuality(40);
    EXPECT_EQ(jpegDefaults().Quality, 90);
    EXPECT_EQ(TJPEGImage().Quality(), 90);

    registerJpegFormats();
    registerJpegFormats(); // registers once
    std::vector<std::string> seen;
    for (const auto& f : registeredPictureFormats())
        seen.push_back(f.Extension + "=" + f.Description);
    const std::vector<std::string> expected = {"wmf=Metafiles", "emf=Enhanced Metafiles", "ico=Icons", "bmp=Bitmaps",
                                               "jpeg=JPEG Image File", "jpg=JPEG Image File"};
    EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace dwindle

namespace dwindle {
namespace {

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
TEST_F(JPEGImageTest, VisiblePartOutlivesItsImage)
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
TEST_F(JPEGImageTest, CornerDecodeFailsAsAFullDecodeOnce)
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

// ---- The scan limit ----

int scanCount(const Bytes& jpeg)
{
    const auto segments = tools::listSegments(jpeg);
    return static_cast<int>(std::count_if(segments.begin(), segments.end(), [](const auto& s) { return s.marker == 0xDA; }));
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
TEST_F(JPEGImageTest, ProgressivePicturesDecodeUpToTheScanLimit)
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
TEST_F(JPEGImageTest, ManyThousandScansFailFast)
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
