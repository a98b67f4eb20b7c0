#pragma once
// What the JPEG image object's suites share: pictures put into the object
// through streams, the codes of libjpeg's failures, pixels held against the
// colours JpegFixtures drew, and sources taken apart (JpegFixtures' segments).

#include "core/Bytes.h"
#include "core/Stream.h"
#include "picture/JPEGImage.h"
#include "tools/JpegFixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

// Failures of the table tests name the source. In the recipe's own namespace,
// where GoogleTest looks for it.
namespace dwindle::tools {
void PrintTo(const NamedRecipe& r, std::ostream* os);
} // namespace dwindle::tools

namespace dwindle::test {

// A memory stream holding the bytes, at its start.
std::unique_ptr<TMemoryStream> streamOf(const Bytes& bytes);
void load(TJPEGImage& image, const Bytes& bytes);
Bytes savedBytes(TJPEGImage& image);

// The message code of the EJPEG that work raises; -1 when it raises none.
int jpegErrorOf(const std::function<void()>& work);

tools::Rgb pixelOf(const QImage& image, int x, int y);
void expectNear(tools::Rgb actual, tools::Rgb expected, int tolerance, const std::string& where);
// The four quadrant centres show their colours (gray sources: their luma).
void expectQuadrants(const QImage& image, bool gray, int tolerance);

// The source without any segment of that marker.
Bytes withoutSegments(Bytes b, std::uint8_t marker);
// The source with a bogus table segment in place of its first restart marker:
// libjpeg meets it when the scan ends, after the rows are out. Fails the
// calling test when the source has no restart marker.
Bytes withBogusTableAtFirstRestart(Bytes b);
// A 16 x 16 picture whose frame header claims width x height.
Bytes huge(int width, int height);

// The codec's defaults as the program sets them at start-up, before each test.
class JpegDefaults : public ::testing::Test {
protected:
    void SetUp() override;
};

} // namespace dwindle::test
