#pragma once
// JPEG sources made with libjpeg directly, for the codec's tests, the seed
// corpus of its fuzz target and its benchmark. Every colour source shows four
// flat quadrants: red top-left, blue top-right, green bottom-left, white
// bottom-right, so that colours can be checked after a round trip.

#include <cstdint>
#include <string>
#include <vector>

namespace dwindle::tools {

enum class Coding { YCbCr, RGB, Gray, CMYK, CMYKAdobeInverted, YCCKAdobeInverted };

struct JpegRecipe {
    int width = 64;
    int height = 48;
    Coding coding = Coding::YCbCr;
    int lumaH = 2, lumaV = 2;    // sampling factors of the first component
    bool progressive = false;    // libjpeg's simple progression script
    bool nonInterleaved = false; // sequential, one scan per component
    bool arithmetic = false;
    int restartRows = 0;          // a restart marker every n MCU rows
    bool foreignSegments = false; // EXIF, ICC profile and comment segments, 72 dpi
    int quality = 90;
    int scansKept = 0; // cut short before the next scan header after this many (0: whole)
    int noise = 0;     // every sample moved by up to this much: detail in every block
    int scans = 0;     // progressive in exactly this many scans (a DC scan, then AC bands)
};

struct NamedRecipe {
    std::string name;
    JpegRecipe recipe;
};

// The sources of the codec's table test, each a different layout.
std::vector<NamedRecipe> standardRecipes();

std::vector<std::uint8_t> makeJpeg(const JpegRecipe& recipe);

// The quadrant colour (red, green, blue) at a pixel.
struct Rgb {
    int r, g, b;
};
Rgb quadrantColour(int x, int y, int width, int height);

// Offsets of the markers after SOI in a JPEG byte string (the FF byte of
// each), found by walking the segments and the entropy-coded data.
struct Segment {
    std::size_t offset;
    std::uint8_t marker; // the byte after FF
    std::size_t length;  // the segment's length field, 0 for markers without one
};
std::vector<Segment> listSegments(const std::vector<std::uint8_t>& jpeg);

// The picture with its last scan (header and data) repeated copies times
// before the end of image: a progressive picture that libjpeg decodes scan by
// scan, a pass over the whole picture each (it only warns of the repetition).
std::vector<std::uint8_t> repeatLastScan(const std::vector<std::uint8_t>& jpeg, int copies);

// Replaces the frame header's height and width (SOF0/SOF1/SOF2).
void patchFrameSize(std::vector<std::uint8_t>& jpeg, int width, int height);

// A marker segment: FF, the marker, the two-byte length, the payload.
std::vector<std::uint8_t> segment(std::uint8_t marker, const std::string& payload);
// An Exif APP1 segment as cameras and phones write it, with a first image
// file directory of one entry: the orientation (tag 0x0112, one SHORT), in
// Intel (II) or Motorola (MM) byte order. Made byte by byte here, after the
// Exif standard's layout.
std::vector<std::uint8_t> exifOrientationSegment(int orientation, bool bigEndian);
// The picture with a segment inserted after its start-of-image marker and
// its JFIF segment (where it has one), where a camera puts its Exif.
std::vector<std::uint8_t> withSegmentAfterHeader(std::vector<std::uint8_t> jpeg,
                                                 const std::vector<std::uint8_t>& segment);

} // namespace dwindle::tools
