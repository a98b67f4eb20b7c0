// Whether a decode had to make up pixels, on pictures damaged as uploads and
// encoders damage them, each held against the warnings that libjpeg-turbo's
// own djpeg prints for the same bytes: the fixture really has its fault, and
// the warnings that mean lost data are told from those that lose nothing.

#include "core/Stream.h"
#include "picture/JPEGImage.h"
#include "tests/support/reference/ReferenceCodec.h"
#include "tools/JpegFixtures.h"
#include "tools/Portrait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dwindle::test {
namespace {

Bytes portrait()
{
    return tools::makePortrait(7, 92, 1.2, 240, 320);
}

Bytes cutTo(const Bytes& bytes, double share)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(bytes.size()) * share));
}

Bytes withoutEndMarker(Bytes bytes)
{
    bytes.resize(bytes.size() - 2);
    return bytes;
}

// The offset of the first segment with this marker.
std::size_t offsetOf(const Bytes& jpeg, std::uint8_t marker)
{
    for (const tools::Segment& s : tools::listSegments(jpeg))
        if (s.marker == marker)
            return s.offset;
    throw std::runtime_error("no such marker");
}

Bytes inserted(Bytes bytes, std::size_t at, const Bytes& what)
{
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), what.begin(), what.end());
    return bytes;
}

// A restart marker in the middle of the entropy-coded data where none belongs.
Bytes strayMarker(Bytes bytes)
{
    std::size_t at = offsetOf(bytes, 0xDA) + (bytes.size() - offsetOf(bytes, 0xDA)) / 2;
    while (bytes[at - 1] == 0xFF || bytes[at] == 0xFF || bytes[at + 1] == 0xFF)
        ++at;
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xD5;
    return bytes;
}

// A picture with a restart marker after every row of blocks, one of them
// lost in the middle.
Bytes lostRestart()
{
    tools::JpegRecipe recipe;
    recipe.width = 160;
    recipe.height = 160;
    recipe.noise = 40;
    recipe.restartRows = 1;
    Bytes bytes = tools::makeJpeg(recipe);
    std::vector<std::size_t> restarts;
    for (const tools::Segment& s : tools::listSegments(bytes))
        if (s.marker >= 0xD0 && s.marker <= 0xD7)
            restarts.push_back(s.offset);
    const std::size_t at = restarts.at(restarts.size() / 2);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 2));
    return bytes;
}

Bytes progressive(int scansKept = 0)
{
    tools::JpegRecipe recipe;
    recipe.width = 160;
    recipe.height = 120;
    recipe.noise = 30;
    recipe.progressive = true;
    recipe.scansKept = scansKept;
    return tools::makeJpeg(recipe);
}

struct DamageCase {
    const char* name;
    Bytes bytes;
    bool madeUp;
    const char* djpegSays; // a part of djpeg's warning, "" for none at all
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class MadeUpPixels : public ::testing::TestWithParam<DamageCase> {};

TEST_P(MadeUpPixels, AreToldFromTheWarningsThatLoseNothing)
{
    const DamageCase& c = GetParam();
    const std::vector<std::string> warnings = djpegWarnings(c.bytes);
    if (*c.djpegSays == '\0') {
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
        std::string all;
        for (const std::string& w : warnings)
            all += w + "\n";
        EXPECT_NE(all.find(c.djpegSays), std::string::npos) << "djpeg said:\n" << all;
    }

    TMemoryStream stream;
    stream.WriteBuffer(c.bytes.data(), c.bytes.size());
    stream.SetPosition(0);
    TJPEGImage image;
    image.LoadJpeg(stream);
    EXPECT_FALSE(image.MadeUpPixels()) << "nothing is known before the decode";
    image.EnsureBitmap();
    EXPECT_EQ(image.MadeUpPixels(), c.madeUp);

    // A second holder of the same bytes that takes the first one's decode
    // knows the same.
    TJPEGImage copy;
    copy.ShareFrom(image);
    EXPECT_EQ(copy.MadeUpPixels(), c.madeUp);
    // A new load forgets it.
    stream.SetPosition(0);
    image.LoadJpeg(stream);
    EXPECT_FALSE(image.MadeUpPixels());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MadeUpPixels,
    ::testing::Values(
        DamageCase{"Whole", portrait(), false, ""},
        DamageCase{"CutTo70Percent", cutTo(portrait(), 0.7), true, "Premature end of JPEG file"},
        // Padding between segments, as some encoders write it: the warning
        // loses nothing.
        DamageCase{"ThreeBytesBeforeAMarker", inserted(portrait(), offsetOf(portrait(), 0xC4), {0, 0, 0}), false,
                   "3 extraneous bytes before marker 0xc4"},
        // Before the end marker: the entropy decoder takes some of them in
        // as the last block's padding, libjpeg warns of the rest.
        DamageCase{"ThreeBytesBeforeTheEnd", inserted(portrait(), portrait().size() - 2, {0x41, 0x42, 0x43}), false,
                   "extraneous bytes before marker 0xd9"},
        // Every row decoded, only the end marker missing.
        DamageCase{"EndMarkerMissing", withoutEndMarker(portrait()), false, "Premature end of JPEG file"},
        DamageCase{"StrayMarkerInTheData", strayMarker(portrait()), true, "premature end of data segment"},
        DamageCase{"RestartMarkerLost", lostRestart(), true, "instead of RST"},
        DamageCase{"ProgressiveCutAfterThreeScans", progressive(3), true, "Premature end of JPEG file"},
        // A picture of several scans takes in all its data before its first
        // row: an end marker missing there cannot be told from scans
        // missing, and counts.
        DamageCase{"ProgressiveEndMarkerMissing", withoutEndMarker(progressive()), true, "Premature end of JPEG file"}),
    [](const ::testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
