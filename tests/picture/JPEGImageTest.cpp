// The JPEG image object against the real libjpeg: sources of every layout
// made by JpegFixtures, decoded, re-encoded and taken apart again; malformed
// and hostile sources; the object's states, copies and drawing.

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

// Every TEST_F below starts from the codec defaults that JpegDefaults::SetUp sets with
// initJpegDefaults(24).
class JPEGImageTest : public JpegDefaults {};

// Table K.3, the standard luminance DC Huffman table, as a DHT segment.
const Bytes kStandardLumaDcSegment = {0xFF, 0xC4, 0x00, 0x1F, 0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0,  0, 0,
                                      0,    0,    0,    0,    0,    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Copies a whole segment: its two marker bytes plus the length the segment declares, which counts
// the length field and the body. For kStandardLumaDcSegment that is 2 + 0x1F = 33 bytes.
Bytes segmentBytes(const Bytes& jpeg, const tools::Segment& s)
{
    return Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(s.offset),
                 jpeg.begin() + static_cast<std::ptrdiff_t>(s.offset + 2 + s.length));
}

// ---- One table over sources of every layout ----

class SourceTable : public ::testing::TestWithParam<tools::NamedRecipe> {
protected:
    // Sets the same 24-bit defaults that JpegDefaults gives the other tests.
    void SetUp() override { initJpegDefaults(24); }
};

// For each recipe: a load only reads the header, EnsureJpeg keeps the loaded bytes, and
// EnsureBitmap decodes. Encode then writes a new JFIF stream whose layout depends on multiScan,
// and a reload of that output shows the same quadrant colours within the looser tolerance of 40.
TEST_P(SourceTable, LoadsDecodesAndReencodes)
{
    const JpegRecipe& recipe = GetParam().recipe;
    const bool gray = recipe.coding == tools::Coding::Gray;
    // Progressive and non-interleaved sources both have several scans. The object reports either
    // as ProgressiveOutput, which then selects SOF2 when re-encoding.
    const bool multiScan = recipe.progressive || recipe.nonInterleaved;
    const Bytes source = makeJpeg(recipe);

    TJPEGImage image;
    // Quality 40 governs the re-encoding below, which is why the reload at the end is checked
    // within 40 rather than 24.
    image.SetQuality(40);
    load(image, source);
    EXPECT_EQ(image.Width(), recipe.width);
    EXPECT_EQ(image.Height(), recipe.height);
    EXPECT_EQ(image.ProgressiveOutput(), multiScan);
    // Null bitmap right after the load: decoding waits for EnsureBitmap.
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
            // Gray sources decode to an indexed bitmap with a 236-entry ramp from 0 to 255. For j
            // = 1 the level is (255 + 117) / 235 = 1, and for j = 235 it is 60042 / 235 = 255.
            const int v = (255 * j + 117) / 235;
            ASSERT_EQ(decoded.colorTable()[j], qRgb(v, v, v)) << "gray level " << j;
        }
    } else {
        EXPECT_EQ(decoded.format(), QImage::Format_BGR888);
    }
    expectQuadrants(decoded, gray, 24);

    image.Encode();
    const Bytes encoded = savedBytes(image);
    // Encode leaves the held bitmap as decoded: a gray source stays Indexed8 even though the
    // output has three components.
    EXPECT_EQ(image.Bitmap()->format(), decoded.format()) << "the held bitmap stays as decoded";

    // The form of the re-encoding: JFIF 1.01 1:1, nothing of the source's own
    // segments, SOF0 with the standard tables or SOF2 with optimized ones.
    ASSERT_GE(encoded.size(), 20u);
    const Bytes jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                        0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 20), jfif);
    const auto segments = tools::listSegments(encoded);
    std::vector<std::uint8_t> markers;
    for (const auto& s : segments)
        markers.push_back(s.marker);
    // The frame header is any marker from C0 to CF except C4 (DHT), C8 and CC, which are not frame
    // headers.
    const auto frame = std::find_if(segments.begin(), segments.end(), [](const auto& s) {
        return s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 && s.marker != 0xCC;
    });
    ASSERT_NE(frame, segments.end());
    // Byte 9 of a frame segment is its component count: two marker bytes, two length bytes,
    // precision, then two bytes each of height and width.
    EXPECT_EQ(encoded[frame->offset + 9], 3) << "three components, also from a gray source";
    if (multiScan) {
        EXPECT_EQ(frame->marker, 0xC2);
        // Progressive output writes several scans; baseline writes exactly one, as the list below
        // shows.
        EXPECT_GT(std::count(markers.begin(), markers.end(), 0xDA), 3);
        const auto dht = std::find_if(segments.begin(), segments.end(), [](const auto& s) { return s.marker == 0xC4; });
        ASSERT_NE(dht, segments.end());
        EXPECT_NE(segmentBytes(encoded, *dht), kStandardLumaDcSegment) << "progressive tables are optimized";
    } else {
        // Baseline order is APP0, two DQT, SOF0, four DHT, one SOS and EOI, so segments[4] is the
        // first DHT, expected to be the standard luminance DC table.
        const std::vector<std::uint8_t> baseline = {0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA, 0xD9};
        EXPECT_EQ(markers, baseline);
        EXPECT_EQ(segmentBytes(encoded, segments[4]), kStandardLumaDcSegment);
    }

    // Colours survive the round trip.
    TJPEGImage result;
    load(result, encoded);
    EXPECT_EQ(result.Width(), recipe.width);
    EXPECT_EQ(result.Height(), recipe.height);
    // The reload reports the same multiScan state, so the SOF2 output counts as progressive again.
    EXPECT_EQ(result.ProgressiveOutput(), multiScan);
    result.EnsureBitmap();
    // The re-encoding always has three components, so even a gray source comes back as BGR888.
    EXPECT_EQ(result.Bitmap()->format(), QImage::Format_BGR888);
    expectQuadrants(*result.Bitmap(), gray, 40);
}

// One instance per recipe from standardRecipes, named after the recipe so a failure names the
// layout that broke.
INSTANTIATE_TEST_SUITE_P(Sources, SourceTable, ::testing::ValuesIn(tools::standardRecipes()),
                         [](const auto& p) { return p.param.name; });

// ---- The exact bytes of a quality-40 re-encoding ----

TEST_F(JPEGImageTest, Quality40HeaderAndTables)
{
    // Uses the default recipe, which decodes to 64 x 48. The output's first 25 bytes are SOI, the
    // JFIF APP0 and the header of the first DQT with table id 0; its 64 luminance entries follow.
    TJPEGImage image;
    image.SetQuality(40);
    load(image, makeJpeg({}));
    image.EnsureBitmap();
    image.Encode();
    const Bytes out = savedBytes(image);

    const Bytes prefix = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01,
                          0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    // Room at least for the prefix, the 64 luminance entries, and the chrominance segment of 5
    // header bytes and 64 entries.
    ASSERT_GT(out.size(), prefix.size() + 64 + 69);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 25), prefix);
    const Bytes luminance = {20,  14,  15,  18,  15,  13, 20, 18,  16,  18,  23,  21,  20,  24,  30,  50,
                             33,  30,  28,  28,  30,  61, 44, 46,  36,  50,  73,  64,  76,  75,  71,  64,
                             70,  69,  80,  90,  115, 98, 80, 85,  109, 86,  69,  70,  100, 136, 101, 109,
                             119, 123, 129, 130, 129, 78, 96, 141, 151, 140, 125, 150, 115, 126, 129, 124};
    EXPECT_EQ(Bytes(out.begin() + 25, out.begin() + 89), luminance);

    // The chrominance table: FF DB 00 43 01, then 64 entries in zigzag order.
    const std::size_t chroma = 89;
    EXPECT_EQ(Bytes(out.begin() + chroma, out.begin() + chroma + 5), (Bytes{0xFF, 0xDB, 0x00, 0x43, 0x01}));
    static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // zigzag maps each stored position k to its natural index. Only entries outside the top-left 4
    // x 4 block are checked, and each must be 124. For example, k = 15 holds index 5, which is row
    // 0, column 5, so it is outside. There are 64 - 16 = 48 such entries.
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
    // Built in the loop, so each case makes its own bytes.
    std::function<Bytes()> make;
    int loadError;   // EJPEG code from LoadJpeg, -1 for none
    int decodeError; // EJPEG code from EnsureBitmap, -1 for none (after a load that succeeded)
};

// Where the entropy-coded data of the first scan begins.
std::size_t entropyStart(const Bytes& jpeg)
{
    // A scan segment's offset plus its two marker bytes and declared length is the first byte
    // after the scan header.
    for (const auto& s : tools::listSegments(jpeg))
        if (s.marker == 0xDA)
            return s.offset + 2 + s.length;
    // A source without a scan throws, which fails the calling test.
    throw std::runtime_error("no scan");
}

// The picture cut inside its entropy-coded data, keeping that share of it.
Bytes truncated(double keep)
{
    Bytes b = makeJpeg({.width = 96, .height = 96});
    const std::size_t start = entropyStart(b);
    // keep scales only the bytes after the scan header. With 0.0 the header stays and none of the
    // data; with 0.6, 60% of the data stays.
    b.resize(start + static_cast<std::size_t>(static_cast<double>(b.size() - start) * keep));
    return b;
}

Bytes damaged()
{
    Bytes b = makeJpeg({.width = 96, .height = 96});
    const std::size_t start = entropyStart(b);
    // Flips bits in every seventh byte from 10 past the scan header to 20 before the end. A result
    // of 0xFF is written as 0x00, so no new marker prefix appears, and the last 20 bytes, end
    // marker included, stay whole.
    for (std::size_t i = start + 10; i < b.size() - 20; i += 7)
        b[i] = static_cast<std::uint8_t>(b[i] ^ 0x5A) == 0xFF ? 0x00 : static_cast<std::uint8_t>(b[i] ^ 0x5A);
    return b;
}

// Overwrites one byte, at offset at from the first marker byte, in the first segment with that
// marker. The bytes are returned unchanged when no segment has it.
Bytes withByte(Bytes b, std::uint8_t marker, std::size_t at, std::uint8_t value)
{
    for (const auto& s : tools::listSegments(b))
        if (s.marker == marker) {
            b[s.offset + at] = value;
            break;
        }
    return b;
}

TEST_F(JPEGImageTest, MalformedSourcesFailWithLibjpegCodes)
{
    // The edits below work from the marker's first byte. With 0xC0, offset 4 is the precision
    // byte. With 0xC0, offset 1 turns the marker into SOF3. With 0xDB, offset 3 is the low byte of
    // the declared length.
    const BadSource table[] = {
        {"bmp_file", [] { return Bytes{0x42, 0x4D, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00}; }, JERR_NO_SOI, -1},
        {"one_ff_byte", [] { return Bytes{0xFF}; }, JERR_NO_SOI, -1},
        {"soi_only",
         [] {
             // Unlike one_ff_byte, the start marker is present, so the failure is a missing image.
             return Bytes{0xFF, 0xD8};
         },
         JERR_NO_IMAGE, -1},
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
        // Only header faults fail the load; a missing table or damaged data surfaces later from
        // EnsureBitmap.
        EXPECT_EQ(jpegErrorOf([&] { load(image, bytes); }), c.loadError);
        if (c.loadError != -1) {
            // A failed load leaves the size at zero, so there is nothing left to decode.
            EXPECT_EQ(image.Width(), 0);
            EXPECT_EQ(image.Height(), 0);
            continue;
        }
        EXPECT_EQ(jpegErrorOf([&] { image.EnsureBitmap(); }), c.decodeError);
        // EnsureBitmap attaches a bitmap even when it raises.
        ASSERT_NE(image.Bitmap(), nullptr);
        if (c.decodeError == -1) {
            EXPECT_FALSE(image.Bitmap()->isNull());
            // After a decode, Width agrees with the width stored in the shared record.
            EXPECT_EQ(image.Width(), image.Data()->Width);
            image.Encode(); // a damaged picture still re-encodes
            EXPECT_GT(savedBytes(image).size(), 100u);
        }
    }
}

TEST_F(JPEGImageTest, HostileSizeFailsAsOutOfMemoryBeforeAllocating)
{
    // Two hostile headers: a baseline one from huge and a progressive one patched the same way.
    // Each claims 65500 x 65500 = 4,290,250,000 pixels, yet both load because loading reads only
    // the header.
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
        // A second call raises nothing: the failure is met once, and the null bitmap stays in
        // place.
        EXPECT_NO_THROW(image.EnsureBitmap());
    }
    // Just inside the budget the decode goes ahead: a gray picture of
    // 30000 x 30000 needs 900 MB.
    EXPECT_LT(std::uint64_t{30000} * 30000, jpeg::kDecodeBudget);
    EXPECT_GT(std::uint64_t{65500} * 65500, jpeg::kDecodeBudget);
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
    // Decoding the SOF9 source raises no EJPEG at all.
    EXPECT_EQ(jpegErrorOf([&] { image.EnsureBitmap(); }), -1);
    image.Encode();
    const auto segs = tools::listSegments(savedBytes(image));
    // Output is laid out APP0, DQT, DQT, frame, so segments[3] being SOF0 means a Huffman baseline
    // re-encoding.
    EXPECT_EQ(segs[3].marker, 0xC0);
}

// ---- States of the object ----

TEST_F(JPEGImageTest, FreshAndEmptyObjects)
{
    TJPEGImage fresh;
    EXPECT_EQ(fresh.Width(), 0);
    EXPECT_EQ(fresh.Height(), 0);
    EXPECT_EQ(fresh.Quality(), 90);
    // A fresh object has a record but no byte buffer; EnsureJpeg then creates an empty one without
    // encoding anything.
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
    // WriteBuffer leaves the position at the end of the stream, so LoadJpeg reads zero bytes from
    // it.
    TMemoryStream atEnd;
    atEnd.WriteBuffer("abc", 3);
    empty.LoadJpeg(atEnd);
    // OnChange fires once, even for a load of zero bytes.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(empty.Width(), 0);
    EXPECT_TRUE(empty.ProgressiveOutput()) << "a load of zero bytes keeps the flag";
    const TJPEGData* record = empty.Data().get();
    empty.EnsureJpeg();
    EXPECT_EQ(empty.Data().get(), record) << "no re-encode after a load";
    EXPECT_TRUE(savedBytes(empty).empty());
    // Decoding zero bytes raises JERR_INPUT_EMPTY and leaves a null bitmap attached.
    EXPECT_EQ(jpegErrorOf([&] { empty.EnsureBitmap(); }), JERR_INPUT_EMPTY);
    ASSERT_NE(empty.Bitmap(), nullptr);
    EXPECT_TRUE(empty.Bitmap()->isNull());
    // The failure is met once; drawing afterwards shows the empty bitmap.
    EXPECT_NO_THROW(empty.EnsureBitmap());
    QImage canvas(8, 8, QImage::Format_RGB32);
    QPainter painter(&canvas);
    // Drawing with the null bitmap raises nothing.
    EXPECT_NO_THROW(empty.DrawTo(painter, QRect(0, 0, 8, 8)));

    // Encode without a bitmap leaves zero bytes.
    TJPEGImage loaded;
    load(loaded, makeJpeg({}));
    // The object was loaded but never decoded, so Encode has no bitmap to encode and leaves the
    // record empty.
    loaded.Encode();
    EXPECT_TRUE(savedBytes(loaded).empty());
    EXPECT_THROW(loaded.SetSize(10, 10), EInvalidGraphicOperation);
    // Any size raises, with this message.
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
    // A failed load raises the libjpeg code without calling OnChange. It drops the bitmap and size
    // but keeps ProgressiveOutput, and the record still holds the bytes read, so SaveJpeg returns
    // them unchanged.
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
    // Copies from head at the current position. At position 4 with count 50, n = min(50, 6) = 6;
    // from position 10 on, every read returns 0, so 90 of the promised 100 bytes never arrive.
    std::size_t Read(void* buffer, std::size_t count) override
    {
        static const std::uint8_t head[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
        const std::size_t n =
            position_ >= 10 ? 0 : std::min<std::size_t>(count, 10 - static_cast<std::size_t>(position_));
        std::memcpy(buffer, head + position_, n);
        position_ += static_cast<std::int64_t>(n);
        return n;
    }
    // Writes are refused: zero bytes written.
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
        // The short read raises EReadError; the width stays 0 and the record keeps the ten bytes
        // delivered.
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(savedBytes(image).size(), 10u) << "the record keeps what the stream delivered";
}

TEST_F(JPEGImageTest, DecodeFailureAfterTheRowsKeepsTheBitmap)
{
    // A bogus table segment in place of a restart marker: libjpeg meets it
    // when the scan ends, after the rows are out.
    const Bytes b = withBogusTableAtFirstRestart(makeJpeg({.width = 64, .height = 64, .restartRows = 1}));
    TJPEGImage image;
    load(image, b);
    // Any EJPEG code counts here.
    EXPECT_NE(jpegErrorOf([&] { image.EnsureBitmap(); }), -1);
    ASSERT_NE(image.Bitmap(), nullptr);
    // Rows decoded before the failure stay in the bitmap at full size.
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
    // ShareFrom takes the record, not the settings: the copy keeps its own quality of 90 instead
    // of the source's 40.
    EXPECT_EQ(copy->Quality(), 90);
    EXPECT_EQ(copy->Data(), source.Data()) << "one record, two holders";
    EXPECT_EQ(copy->Bitmap(), nullptr);

    source.EnsureBitmap();
    source.Encode();
    // Encode gives the source a new record, while the copy still holds the old one with the loaded
    // bytes.
    EXPECT_NE(copy->Data(), source.Data());
    EXPECT_EQ(savedBytes(*copy), original);

    // A copy taken from a decoded object gets its own bitmap.
    TJPEGImage decodedCopy;
    // Sharing from a decoded object brings the bitmap too: the default recipe's 64 x 48.
    decodedCopy.ShareFrom(source);
    ASSERT_NE(decodedCopy.Bitmap(), nullptr);
    EXPECT_EQ(decodedCopy.Bitmap()->size(), QSize(64, 48));

    {
        TJPEGImage temporary;
        load(temporary, makeJpeg({.width = 20, .height = 10}));
        // The copy now holds temporary's record, which outlives temporary at the closing brace.
        copy->ShareFrom(temporary);
    }
    EXPECT_EQ(copy->Width(), 20);
    QImage canvas(20, 10, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // The copy has no bitmap yet; DrawTo still draws the picture's colours.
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
    // Changes the stream after the load: its first two bytes are overwritten and one middle byte
    // is flipped. The image still saves the original.
    stream.Memory()[original.size() / 2] ^= 0xFF;
    EXPECT_EQ(savedBytes(image), original);

    image.EnsureBitmap();
    image.Encode();
    const Bytes encoded = savedBytes(image);
    TMemoryStream saved;
    image.SaveJpeg(saved);
    // Changes the saved stream after SaveJpeg: its first byte is zeroed and four bytes are
    // appended. The image still saves the encoded bytes.
    saved.Memory()[0] = 0;
    saved.SetPosition(saved.Size());
    saved.WriteBuffer("tail", 4);
    EXPECT_EQ(savedBytes(image), encoded);
    // SaveJpeg wrote exactly the encoded bytes, so the stream is that size plus the 4-byte tail.
    EXPECT_EQ(saved.Size(), static_cast<std::int64_t>(encoded.size()) + 4);
}

TEST_F(JPEGImageTest, DrawToCopiesPixelsAndScalesWithoutSmoothing)
{
    TJPEGImage image;
    load(image, makeJpeg({.width = 32, .height = 32}));
    QImage canvas(80, 80, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        // Smoothing is switched on to show that DrawTo scales without it anyway and leaves the
        // hint set afterwards.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        image.DrawTo(painter, QRect(4, 4, 32, 32));
        image.DrawTo(painter, QRect(0, 40, 64, 32)); // twice as wide
        EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform)) << "the canvas's hints are kept";
    }
    const QImage& bitmap = *image.Bitmap();
    // The canvas is RGB32, so its pixels carry an opaque alpha; OR-ing 0xFF000000 into the
    // bitmap's pixel makes the two comparable.
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 32; x += 3)
            ASSERT_EQ(canvas.pixel(x + 4, y + 4), bitmap.pixel(x, y) | 0xFF000000u) << x << "," << y;
    // Columns are repeated: each scaled pixel equals a bitmap pixel.
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(canvas.pixel(x, 40 + 16), bitmap.pixel(x / 2, 16) | 0xFF000000u) << x;
}

TEST_F(JPEGImageTest, PaletteOutputQuantizesAndReencodesExpanded)
{
    // initJpegDefaults(8) switches PaletteOutput on in the defaults.
    initJpegDefaults(8);
    EXPECT_TRUE(jpegDefaults().PaletteOutput);
    TJPEGImage image;
    initJpegDefaults(24);
    // The object was made under the 8-bit defaults and keeps palette output after they return to
    // 24.
    EXPECT_TRUE(image.PaletteOutput()) << "settings are copied when the object is made";
    EXPECT_FALSE(jpegDefaults().PaletteOutput);

    load(image, makeJpeg({}));
    image.EnsureBitmap();
    const QImage& bitmap = *image.Bitmap();
    // Palette output decodes to an indexed bitmap of at most 236 colours.
    ASSERT_EQ(bitmap.format(), QImage::Format_Indexed8);
    EXPECT_GT(bitmap.colorTable().size(), 0);
    EXPECT_LE(bitmap.colorTable().size(), 236);
    expectQuadrants(bitmap, false, 24);
    image.Encode();
    // Encode keeps the indexed bitmap, while the output it writes reloads as colour within 40.
    EXPECT_EQ(image.Bitmap()->format(), QImage::Format_Indexed8);
    TJPEGImage result;
    load(result, savedBytes(image));
    result.EnsureBitmap();
    expectQuadrants(*result.Bitmap(), false, 40);

    // Four-component pictures decode to 24 bits even with palette output.
    image.SetPaletteOutput(true);
    // A four-component CMYK source ignores palette output and decodes to BGR888.
    load(image, makeJpeg({.coding = tools::Coding::CMYKAdobeInverted}));
    image.EnsureBitmap();
    EXPECT_EQ(image.Bitmap()->format(), QImage::Format_BGR888);
}

TEST_F(JPEGImageTest, DefaultsAndFormats)
{
    // 32-bit start-up defaults also mean quality 90 and both outputs off.
    initJpegDefaults(32);
    const TJPEGSettings& d = jpegDefaults();
    EXPECT_EQ(d.Quality, 90);
    EXPECT_FALSE(d.PaletteOutput);
    EXPECT_FALSE(d.ProgressiveOutput);
    TJPEGImage a;
    a.SetQuality(40);
    // SetQuality on one object changes neither the defaults nor later objects.
    EXPECT_EQ(jpegDefaults().Quality, 90);
    EXPECT_EQ(TJPEGImage().Quality(), 90);

    registerJpegFormats();
    // The second call adds nothing; each format still appears once.
    registerJpegFormats(); // registers once
    std::vector<std::string> seen;
    for (const auto& f : registeredPictureFormats())
        seen.push_back(f.Extension + "=" + f.Description);
    // Four other formats come first, then jpeg and jpg, which share one description.
    const std::vector<std::string> expected = {"wmf=Metafiles", "emf=Enhanced Metafiles", "ico=Icons",
                                               "bmp=Bitmaps",   "jpeg=JPEG Image File",   "jpg=JPEG Image File"};
    EXPECT_EQ(seen, expected);
}

} // namespace
} // namespace dwindle
