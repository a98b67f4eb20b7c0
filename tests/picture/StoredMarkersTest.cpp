// The Exif orientation and the colour profile read from a stored picture's
// marker segments: a table of Exif structures written byte by byte after the
// Exif standard (TIFF header, first image file directory of 12-byte entries,
// the link to the next directory), in both byte orders, whole and damaged.

#include "picture/StoredMarkers.h"
#include "tools/JpegFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dwindle::test {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// A TIFF structure in one byte order, appended to piece by piece.
struct Tiff {
    bool bigEndian;
    std::string bytes;

    Tiff& u16(unsigned v)
    {
        const char hi = static_cast<char>(v >> 8), lo = static_cast<char>(v);
        bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        return *this;
    }
    Tiff& u32(unsigned v) { return bigEndian ? u16(v >> 16).u16(v & 0xFFFF) : u16(v & 0xFFFF).u16(v >> 16); }
    Tiff& header(unsigned firstDirectory)
    {
        bytes += bigEndian ? "MM" : "II";
        return u16(42).u32(firstDirectory);
    }
    // One entry with a value that fits in the entry (a SHORT left-justified).
    Tiff& entry(unsigned tag, unsigned type, unsigned count, unsigned value)
    {
        u16(tag).u16(type).u32(count);
        return type == 3 ? u16(value).u16(0) : u32(value);
    }
};

int orientationOf(const std::string& tiff)
{
    return exifOrientation(reinterpret_cast<const std::uint8_t*>(tiff.data()), tiff.size());
}

struct ExifCase {
    std::string name;
    std::string tiff;
    int orientation;
};

void PrintTo(const ExifCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExifOrientation : public ::testing::TestWithParam<ExifCase> {};

TEST_P(ExifOrientation, IsReadOnlyFromAWholeFirstDirectory)
{
    EXPECT_EQ(orientationOf(GetParam().tiff), GetParam().orientation);
}

std::vector<ExifCase> exifCases()
{
    std::vector<ExifCase> cases;
    auto add = [&](const std::string& name, const Tiff& t, int orientation) {
        cases.push_back({name, t.bytes, orientation});
    };
    for (const bool big : {false, true}) {
        const std::string order = big ? "Motorola" : "Intel";
        add(order + "Six", Tiff{big, {}}.header(8).u16(1).entry(0x0112, 3, 1, 6).u32(0), 6);
        add(order + "One", Tiff{big, {}}.header(8).u16(1).entry(0x0112, 3, 1, 1).u32(0), 1);
        add(order + "Eight", Tiff{big, {}}.header(8).u16(1).entry(0x0112, 3, 1, 8).u32(0), 8);
    }
    // The orientation among other entries (make, then orientation, then
    // resolution), as cameras write it.
    add("AmongOthers",
        Tiff{false, {}}
            .header(8)
            .u16(3)
            .entry(0x010F, 2, 4, 0x00414141)
            .entry(0x0112, 3, 1, 3)
            .entry(0x011A, 5, 1, 50)
            .u32(0),
        3);
    add("NoOrientationEntry", Tiff{false, {}}.header(8).u16(1).entry(0x010F, 2, 4, 0x00414141).u32(0), 0);
    add("ValueNine", Tiff{true, {}}.header(8).u16(1).entry(0x0112, 3, 1, 9).u32(0), 0);
    add("ValueZero", Tiff{true, {}}.header(8).u16(1).entry(0x0112, 3, 1, 0).u32(0), 0);
    add("AsLong", Tiff{false, {}}.header(8).u16(1).entry(0x0112, 4, 1, 6).u32(0), 6);
    add("TwoValues", Tiff{false, {}}.header(8).u16(1).entry(0x0112, 3, 2, 6).u32(0), 0);
    // Cut short: the directory claims three entries, the segment ends after
    // the first (which is the orientation).
    add("DirectoryCutShort", Tiff{false, {}}.header(8).u16(3).entry(0x0112, 3, 1, 6), 0);
    add("HeaderOnly", Tiff{false, {}}.header(8), 0);
    add("ShorterThanAHeader", Tiff{false, "II*"}, 0);
    // The first directory's offset points past the end, or into the
    // header's own last bytes.
    add("DirectoryPastTheEnd", Tiff{true, {}}.header(4000).u16(1).entry(0x0112, 3, 1, 6).u32(0), 0);
    add("DirectoryOffsetMaximal", Tiff{false, {}}.header(0xFFFFFFFF).u16(1).entry(0x0112, 3, 1, 6).u32(0), 0);
    add("WrongMagic", Tiff{false, {}}.u16(0x4949).u16(43).u32(8).u16(1).entry(0x0112, 3, 1, 6).u32(0), 0);
    add("MixedOrderMark", Tiff{false, "IM"}.u16(42).u32(8).u16(1).entry(0x0112, 3, 1, 6).u32(0), 0);
    // A loop of directories: the first links to itself, or to a second that
    // links back. Only the first is read, so the loop costs nothing.
    add("LoopOnItself", Tiff{false, {}}.header(8).u16(1).entry(0x0112, 3, 1, 5).u32(8), 5);
    {
        // Directory 0 at 8 (one entry, no orientation) links to directory 1
        // at 26, which holds orientation 6 and links back to 8: the
        // orientation of a thumbnail is not the picture's.
        Tiff t{true, {}};
        t.header(8).u16(1).entry(0x010F, 2, 4, 0x00414141).u32(26);
        t.u16(1).entry(0x0112, 3, 1, 6).u32(8);
        add("LoopThroughASecondDirectory", t, 0);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, ExifOrientation, ::testing::ValuesIn(exifCases()),
                         [](const ::testing::TestParamInfo<ExifCase>& p) { return p.param.name; });

// ---------------------------------------------------------------- segments

Bytes8 picture()
{
    return tools::makeJpeg({});
}

StoredMarkers markersOf(const Bytes8& jpeg)
{
    return readStoredMarkers(jpeg.data(), jpeg.size());
}

TEST(StoredMarkers, ThePhonesSegmentInEitherByteOrderGivesTheOrientation)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "Motorola" : "Intel");
        const Bytes8 jpeg = tools::withSegmentAfterHeader(picture(), tools::exifOrientationSegment(6, big));
        EXPECT_EQ(markersOf(jpeg).orientation, 6);
        EXPECT_FALSE(markersOf(jpeg).colourProfile);
    }
    EXPECT_EQ(markersOf(picture()).orientation, 0) << "a picture without Exif";
}

TEST(StoredMarkers, TheFirstExifSegmentCounts)
{
    Bytes8 jpeg = tools::withSegmentAfterHeader(picture(), tools::exifOrientationSegment(6, false));
    jpeg = tools::withSegmentAfterHeader(jpeg, tools::exifOrientationSegment(1, false));
    EXPECT_EQ(markersOf(jpeg).orientation, 1);
}

TEST(StoredMarkers, AColourProfileIsSeen)
{
    const Bytes8 jpeg =
        tools::withSegmentAfterHeader(picture(), tools::segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + "x"));
    EXPECT_TRUE(markersOf(jpeg).colourProfile);
    tools::JpegRecipe foreign;
    foreign.foreignSegments = true; // an empty Exif directory and an ICC profile
    EXPECT_TRUE(markersOf(tools::makeJpeg(foreign)).colourProfile);
    EXPECT_EQ(markersOf(tools::makeJpeg(foreign)).orientation, 0);
}

TEST(StoredMarkers, ASegmentCutShortOrAfterTheFirstScanCountsAsNoTag)
{
    const Bytes8 tagged = tools::withSegmentAfterHeader(picture(), tools::exifOrientationSegment(6, true));
    // The picture ends inside the Exif segment.
    const Bytes8 cut(tagged.begin(), tagged.begin() + 2 + 18 + 20);
    EXPECT_EQ(markersOf(cut).orientation, 0);
    // The segment's length runs past the data's end.
    Bytes8 overlong = tools::withSegmentAfterHeader(picture(), tools::exifOrientationSegment(6, true));
    const std::size_t at = 2 + 18; // SOI, then the JFIF segment of 16 bytes and its marker
    ASSERT_EQ(overlong[at + 1], 0xE1);
    overlong[at + 2] = 0xFF;
    overlong[at + 3] = 0xFF;
    EXPECT_EQ(markersOf(overlong).orientation, 0);
    // Behind the first scan header nothing is read: there the scan's data
    // begins, whatever its bytes look like.
    Bytes8 late = picture();
    const Bytes8 exif = tools::exifOrientationSegment(6, false);
    for (const tools::Segment& s : tools::listSegments(late))
        if (s.marker == 0xDA) {
            late.insert(late.begin() + static_cast<std::ptrdiff_t>(s.offset + 2 + s.length), exif.begin(), exif.end());
            break;
        }
    EXPECT_EQ(markersOf(late).orientation, 0);
    // Not a JPEG at all, and nothing.
    const Bytes8 png{0x89, 'P', 'N', 'G'};
    EXPECT_EQ(markersOf(png).orientation, 0);
    EXPECT_EQ(readStoredMarkers(nullptr, 0).orientation, 0);
}

} // namespace
} // namespace dwindle::test
