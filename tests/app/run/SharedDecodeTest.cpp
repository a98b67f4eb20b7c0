// The run decodes each stored picture once: the stored picture's box takes the
// working image's decode instead of decoding the same bytes again, but only
// when its settings would give the same bitmap, and never a failed decode.

#include "RunFixture.h"

#include "core/Exceptions.h"
#include "core/Stream.h"
#include "picture/JPEGImage.h"

namespace dwindle::test {
namespace {

struct Loaded {
    TJPEGImage working; // as the run's working image
    TJPEGImage box;     // as the copy the box takes before the decode
    explicit Loaded(const Bytes& bytes)
    {
        TMemoryStream stream;
        if (!bytes.empty())
            stream.WriteBuffer(bytes.data(), bytes.size());
        stream.SetPosition(0);
        working.SetQuality(40);
        working.LoadJpeg(stream);
        box.ShareFrom(working);
    }
};

TEST(SharedDecode, BoxTakesTheWorkingImagesPixelsAndKeepsThemAfterTheReencode)
{
    Loaded l(portrait(61, 90, 1.0));
    l.working.EnsureBitmap();
    l.working.Encode();
    l.box.EnsureBitmap();
    ASSERT_NE(l.box.Bitmap(), nullptr);
    EXPECT_EQ(l.box.Bitmap()->constBits(), l.working.Bitmap()->constBits()) << "decoded a second time";
    EXPECT_EQ(l.box.Width(), 480);
}

TEST(SharedDecode, OtherDecodeSettingsDecodeTheirOwn)
{
    Loaded l(portrait(62, 90, 1.0));
    l.box.SetPaletteOutput(!l.working.PaletteOutput());
    l.working.EnsureBitmap();
    l.box.EnsureBitmap();
    EXPECT_NE(l.box.Bitmap()->constBits(), l.working.Bitmap()->constBits());
    EXPECT_NE(l.box.Bitmap()->format(), l.working.Bitmap()->format());
}

// The box reports a picture that does not decode at its own first drawing.
TEST(SharedDecode, FailedDecodeIsMetByEveryHolder)
{
    Loaded l(Bytes{});
    EXPECT_THROW(l.working.EnsureBitmap(), EJPEG);
    try {
        l.box.EnsureBitmap();
        FAIL() << "the box's copy decoded a picture that has no bytes";
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.code(), 42);
    }
}

// The two boxes of a run, as the run fills them: the stored picture's box
// takes the working image's decode; the re-encoded picture's box, whose copy
// has only the bytes, decodes its 313 x 313 corner and no more, and shows
// what a full decode shows there.
TEST(SharedDecode, BoxesOfARunDecodeOnceAndOnlyWhatTheyShow)
{
    const Bytes stored = portrait(63, 90, 1.0);
    TMemoryStream stream;
    stream.WriteBuffer(stored.data(), stored.size());
    stream.SetPosition(0);
    TJPEGImage working;
    working.SetQuality(40);
    working.LoadJpeg(stream);
    TImage original;
    original.resize(313, 313);
    original.SetPicture(&working);
    stream.Clear();
    working.EnsureBitmap();
    working.Encode();
    working.SaveJpeg(stream);
    const Bytes reencoded(stream.Memory(), stream.Memory() + stream.Size());
    stream.SetPosition(0);
    TJPEGImage result;
    result.LoadJpeg(stream);
    TImage shrunk;
    shrunk.resize(313, 313);
    shrunk.SetPicture(&result);

    const QImage shownOriginal = original.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shownShrunk = shrunk.grab().toImage().convertToFormat(QImage::Format_RGB32);

    ASSERT_NE(original.Picture()->Bitmap(), nullptr);
    EXPECT_EQ(original.Picture()->Bitmap()->constBits(), working.Bitmap()->constBits()) << "decoded a second time";
    EXPECT_EQ(shownOriginal, working.Bitmap()->copy(0, 0, 313, 313).convertToFormat(QImage::Format_RGB32));

    EXPECT_EQ(shrunk.Picture()->Bitmap(), nullptr) << "the re-encoded picture was decoded whole";
    ASSERT_NE(shrunk.Picture()->DisplayBitmap(), nullptr);
    EXPECT_EQ(shrunk.Picture()->DisplayBitmap()->height(), 313);
    EXPECT_LT(shrunk.Picture()->DisplayBitmap()->width(), 480);
    EXPECT_EQ(shrunk.Picture()->Width(), 480);
    EXPECT_EQ(shrunk.Picture()->Height(), 640);
    Loaded full(reencoded);
    full.working.EnsureBitmap();
    EXPECT_EQ(shownShrunk, full.working.Bitmap()->copy(0, 0, 313, 313).convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace dwindle::test
