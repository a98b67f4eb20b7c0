// The image object's decode and re-encode against libjpeg-turbo's own djpeg
// and cjpeg run with the program's settings (ReferenceCodec.h): the decoded
// bitmap is djpeg's picture pixel for pixel, the re-encoded bytes are what
// cjpeg makes of that picture byte for byte.
//
// The floating-point DCT may round differently from one libjpeg build to
// another, by one unit in a coefficient or a sample. Here the program and the
// two tools use the same libjpeg-turbo release on the same machine, so
// nothing may differ at all: the comparisons demand exact equality.

#include "tests/support/reference/ReferenceCodec.h"
#include "picture/JPEGImage.h"
#include "tools/JpegFixtures.h"

#include "core/Stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dwindle::test {
namespace {

struct ReferenceCase {
    std::string name;
    tools::JpegRecipe recipe;
    bool paletteOutput; // the object's PaletteOutput, as on a display of 8 bits or fewer
};

void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Every source layout that decodes to gray or RGB, and a progressive picture
// cut short after two scans (where block smoothing acts), each colour source
// with and without palette output.
std::vector<ReferenceCase> referenceCases()
{
    std::vector<tools::NamedRecipe> sources;
    for (const tools::NamedRecipe& s : tools::standardRecipes()) {
        // Four-component pictures are the program's own conversion, not libjpeg's.
        if (s.recipe.coding == tools::Coding::YCbCr || s.recipe.coding == tools::Coding::RGB ||
            s.recipe.coding == tools::Coding::Gray)
            sources.push_back(s);
    }
    sources.push_back({"progressive_cut_short", {.progressive = true, .scansKept = 2}});
    std::vector<ReferenceCase> cases;
    for (const tools::NamedRecipe& s : sources) {
        cases.push_back({s.name, s.recipe, false});
        if (s.recipe.coding != tools::Coding::Gray) // gray pictures are quantized either way
            cases.push_back({s.name + "_palette_output", s.recipe, true});
    }
    return cases;
}

// The bitmap's pixels as red, green and blue samples; palette indices through
// the palette.
Samples samplesOf(const QImage& bitmap)
{
    Samples s{bitmap.width(), bitmap.height(), 3, {}};
    s.data.reserve(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 3);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb p = bitmap.pixel(x, y);
            s.data.insert(s.data.end(), {static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                                         static_cast<std::uint8_t>(qBlue(p))});
        }
    return s;
}

Bytes reencoded(TJPEGImage& image)
{
    image.Encode();
    TMemoryStream out;
    image.SaveJpeg(out);
    return Bytes(out.Memory(), out.Memory() + out.Size());
}

void load(TJPEGImage& image, const Bytes& bytes)
{
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), bytes.size());
    in.SetPosition(0);
    image.LoadJpeg(in);
}

class ReencodeLikeLibjpegTurbo : public ::testing::TestWithParam<ReferenceCase> {
protected:
    void SetUp() override { initJpegDefaults(24); }
};

TEST_P(ReencodeLikeLibjpegTurbo, BitmapIsDjpegsPictureAndBytesAreCjpegsEncoding)
{
    const ReferenceCase& c = GetParam();
    const Bytes source = tools::makeJpeg(c.recipe);
    TJPEGImage image;
    image.SetPaletteOutput(c.paletteOutput);
    image.SetQuality(40);
    load(image, source);
    image.EnsureBitmap();
    ASSERT_NE(image.Bitmap(), nullptr);
    const bool quantized = c.paletteOutput || c.recipe.coding == tools::Coding::Gray;
    EXPECT_EQ(image.Bitmap()->format(), quantized ? QImage::Format_Indexed8 : QImage::Format_BGR888);

    const Samples reference = toRgb(djpegDecode(source, c.paletteOutput));
    const std::string pixels = firstDifference(samplesOf(*image.Bitmap()), reference);
    EXPECT_TRUE(pixels.empty()) << "decoded bitmap against djpeg: " << pixels;

    const Bytes encoded = reencoded(image);
    const std::string bytes = firstDifference(encoded, cjpegEncode(reference, 40, readLayout(source).multipleScans()));
    EXPECT_TRUE(bytes.empty()) << "re-encoded bytes against cjpeg: " << bytes;
}

INSTANTIATE_TEST_SUITE_P(Sources, ReencodeLikeLibjpegTurbo, ::testing::ValuesIn(referenceCases()),
                         [](const auto& p) { return p.param.name; });

// Quality is clamped to 1..100 and the quantization tables kept within 8 bits
// (force-baseline): both show only away from quality 40.
TEST(EncodeQualityLikeCjpeg, LowAndOutOfRangeQualities)
{
    initJpegDefaults(24);
    const Bytes source = tools::makeJpeg({});
    for (const int quality : {10, 0, 250}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        TJPEGImage image;
        image.SetQuality(quality);
        load(image, source);
        image.EnsureBitmap();
        const Bytes expected = cjpegEncode(toRgb(djpegDecode(source, false)), quality, false);
        const std::string bytes = firstDifference(reencoded(image), expected);
        EXPECT_TRUE(bytes.empty()) << "re-encoded bytes against cjpeg: " << bytes;
    }
}

} // namespace
} // namespace dwindle::test
