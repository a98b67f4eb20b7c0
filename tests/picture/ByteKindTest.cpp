// The naming of stored bytes by their first bytes, as the plan shows the
// bytes of a row that stops the run.

#include "picture/ByteKind.h"

#include <gtest/gtest.h>

#include <string>

namespace dwindle::test {
namespace {

// ---------------------------------------------------------------- byte kinds

struct KindCase {
    // Names the generated test, through the suite's name generator, and is all that PrintTo shows
    // of a case.
    const char* name;
    // Built from std::string literals with the s suffix, so zero bytes inside a signature stay
    // part of the bytes instead of ending the string there.
    std::string bytes;
    // The label byteKind must give back, compared as a C string.
    const char* kind;
};

// Lets gtest print a failing case by its name alone, rather than dumping the raw signature bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs one test for each KindCase in the table below.
class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, AreToldByTheirFirstBytes)
{
    const std::string& b = GetParam().bytes;
    // The length comes from the std::string and not from a zero terminator, so byteKind sees every
    // byte, zeros included; the "Empty" case passes a length of 0.
    EXPECT_STREQ(byteKind(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()), GetParam().kind);
}

using namespace std::string_literals;

// The signatures as each format's documentation gives them.
INSTANTIATE_TEST_SUITE_P(Table, Kinds,
                         ::testing::Values(KindCase{"Jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "JPEG"},
                                           KindCase{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "PNG"},
                                           KindCase{"Gif", "GIF89a\x10\0"s, "GIF"},
                                           KindCase{"Bmp", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0"s, "BMP"},
                                           KindCase{"TiffIntel", "II*\0\x08\0\0\0"s, "TIFF"},
                                           KindCase{"TiffMotorola", "MM\0*\0\0\0\x08"s, "TIFF"},
                                           KindCase{"WebP", "RIFF\x24\0\0\0WEBPVP8 "s, "WebP"},
                                           KindCase{"Heic",
                                                    "\0\0\0\x18"
                                                    "ftypheic\0\0\0\0"s,
                                                    "HEIC/HEIF"},
                                           KindCase{"Mif1",
                                                    "\0\0\0\x1C"
                                                    "ftypmif1\0\0\0\0"s,
                                                    "HEIC/HEIF"},
                                           KindCase{"Mp4IsNotHeif",
                                                    "\0\0\0\x18"
                                                    "ftypisom\0\0\0\0"s,
                                                    "unknown"},
                                           KindCase{"RiffWave", "RIFF\x24\0\0\0WAVEfmt "s, "unknown"},
                                           KindCase{"JpegMissingThirdByte", "\xFF\xD8"s, "unknown"},
                                           KindCase{"Empty", ""s, "empty"}),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
