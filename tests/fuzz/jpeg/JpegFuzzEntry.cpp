#include "JpegFuzzEntry.h"

#include "core/Exceptions.h"
#include "core/Stream.h"
#include "picture/JPEGImage.h"
#include "picture/StoredMarkers.h"
#include "run/Runner.h"
#include "tests/fuzz/Finding.h"
#include "tests/support/run/MemoryRows.h"

#include <QImage>
#include <QPainter>
#include <QRect>

namespace dwindle::test {
namespace {

// Pictures above this many pixels (512 x 512) are only loaded. A few bytes can
// ask for a large picture, which the decoder fills in grey: its road through
// the codec and the run is the same as a smaller one's, only slower, and such
// inputs took most of a campaign's time at a cap of a million pixels.
constexpr std::int64_t kMaxFuzzPixels = 512 * 512;

// The part of the picture that a small picture box shows.
const QSize kBox(13, 11);

// The size an image object reports is its held bitmap's when it holds one,
// otherwise the header's; a bitmap that holds pixels, a partly filled one
// after a failed decode too, has the header's size. So after a decode that
// failed before its first row, the empty bitmap's 0 x 0 is the right answer.
void checkSize(const TJPEGImage& image, const QSize& header, const char* what)
{
    const QImage* bitmap = image.Bitmap();
    const QSize expected = bitmap ? bitmap->size() : header;
    if (QSize(image.Width(), image.Height()) != expected)
        reportFinding(what);
    if (bitmap && !bitmap->isNull() && bitmap->size() != header)
        reportFinding("a bitmap with pixels has another size than the header");
}

// What a box of kBox shows of the picture, on black where the picture does
// not reach; failed tells whether VisiblePart raised.
QImage visiblePartOf(TJPEGImage& image, bool& failed)
{
    QImage shown(kBox, QImage::Format_RGB32);
    shown.fill(0);
    try {
        const QImage part = image.VisiblePart(kBox);
        QPainter painter(&shown);
        painter.drawImage(QPoint(0, 0), part);
    } catch (const Exception&) {
        failed = true;
    }
    return shown;
}

} // namespace

void runJpegOnce(const std::uint8_t* data, std::size_t size)
{
    TMemoryStream in;
    in.WriteBuffer(data, size);
    in.SetPosition(0);

    TJPEGImage image;
    image.SetQuality(40);
    try {
        image.LoadJpeg(in);
    } catch (const Exception&) {
        return;
    }
    if (image.Width() < 0 || image.Height() < 0 || image.Width() > 65500 || image.Height() > 65500)
        reportFinding("header size out of range");
    if (static_cast<std::int64_t>(image.Width()) * image.Height() > kMaxFuzzPixels)
        return;
    const QSize header(image.Width(), image.Height());
    // The run's box of the stored picture takes it before it is decoded.
    TJPEGImage runBox;
    runBox.ShareFrom(image);

    bool failed = false;
    try {
        image.EnsureJpeg();
        image.EnsureBitmap();
    } catch (const Exception&) {
        // The attached empty or partial bitmap is re-encoded below, as a
        // second drawing would show it.
        failed = true;
    }
    if (image.Bitmap() == nullptr)
        reportFinding("no bitmap attached after a decode");
    try {
        image.EnsureBitmap();
    } catch (const Exception&) {
        reportFinding("a failed decode raised a second time");
    }
    checkSize(image, header, "the size is neither the bitmap's nor the header's after a decode");
    const bool decoded = !image.Bitmap()->isNull();

    // A picture box that loaded the same bytes itself decodes only the
    // corner it shows, or the whole picture as EnsureBitmap does when it
    // shows all of it. Where the full decode succeeds the corner shows the
    // same pixels; it may succeed where the full decode fails further down.
    QImage whole(kBox, QImage::Format_RGB32);
    whole.fill(0);
    if (!failed) {
        QPainter painter(&whole);
        image.DrawTo(painter, QRect(0, 0, image.Width(), image.Height()));
    }
    {
        TJPEGImage box;
        in.SetPosition(0);
        box.LoadJpeg(in);
        bool boxFailed = false;
        const QImage shown = visiblePartOf(box, boxFailed);
        if (boxFailed && !failed)
            reportFinding("a corner decode failed where the full decode succeeded");
        const bool showsWhole = header.boundedTo(kBox) == header;
        if ((box.Bitmap() != nullptr) != showsWhole)
            reportFinding("a corner decode took the held bitmap, or a whole decode did not");
        checkSize(box, header, "the size is neither the bitmap's nor the header's after a corner decode");
        try {
            box.VisiblePart(kBox);
        } catch (const Exception&) {
            reportFinding("a failed corner decode raised a second time");
        }
        if (!failed && !boxFailed && shown != whole)
            reportFinding("a corner decode shows other pixels than a full decode");
    }

    TMemoryStream out;
    try {
        image.Encode();
        image.SaveJpeg(out);
    } catch (const EOutOfMemory&) {
        return;
    } catch (const Exception&) {
        reportFinding("encoding a held bitmap failed");
    }
    // The run's box is painted after the re-encoding: it shows the working
    // image's decode of the stored bytes, or meets their failure itself.
    {
        bool boxFailed = false;
        const QImage shown = visiblePartOf(runBox, boxFailed);
        if (!failed && (boxFailed || shown != whole))
            reportFinding("the run's box does not show the working image's decode");
        checkSize(runBox, header, "the size is neither the bitmap's nor the header's in the run's box");
    }

    // The run's plan for a row of these bytes takes the same steps: it stops
    // exactly where the decode failed, and otherwise knows the re-encoding's
    // size; it writes the re-encoding exactly where the decode made up no
    // pixel, no Exif orientation turns the stored picture, and the stored
    // picture is over 50000 bytes and larger than its re-encoding.
    {
        const StoredMarkers markers = readStoredMarkers(data, size);
        if (markers.orientation < 0 || markers.orientation > 8)
            reportFinding("an Exif orientation outside 0 to 8");
        MemoryRows rows({memoryRow(1, "JPG", Bytes(data, data + size))});
        RecordingSink sink;
        sink.runOn(Runner(rows, RunnerOptions{}));
        if (sink.outcomes.size() != 1) {
            reportFinding("the run gave no outcome for its one row, or several");
            return;
        }
        const RowOutcome& plan = sink.outcomes.front();
        if ((plan.action == RowAction::Stop) != failed)
            reportFinding("the plan stops where the decode did not fail, or the other way round");
        if (plan.action == RowAction::Stop && plan.message.empty())
            reportFinding("a stopping plan without a message");
        if (plan.action != RowAction::Stop) {
            if (plan.facts.shrunkBytes != out.Size())
                reportFinding("the plan's re-encoding has another size than the run's steps give");
            if (plan.facts.madeUpPixels != image.MadeUpPixels())
                reportFinding("the plan's decode made up pixels where the run's did not, or the other way round");
            if (plan.facts.orientation != markers.orientation)
                reportFinding("the plan read another orientation than the stored bytes carry");
            const bool written = !image.MadeUpPixels() && (markers.orientation < 2 || markers.orientation > 8) &&
                                 size > 50000 && out.Size() < static_cast<std::int64_t>(size) &&
                                 size < std::size_t{1} << 31;
            if ((plan.action == RowAction::Write) != written)
                reportFinding("the plan writes a picture that the rule keeps, or keeps one that it writes");
            if (plan.action == RowAction::Keep && plan.reason == KeepReason::Damaged && !image.MadeUpPixels())
                reportFinding("a picture kept as damaged whose decode made up nothing");
        }
    }

    if (!decoded) {
        if (out.Size() != 0)
            reportFinding("bytes encoded from an empty bitmap");
        return;
    }

    out.SetPosition(0);
    TJPEGImage result;
    try {
        result.LoadJpeg(out);
    } catch (const Exception&) {
        reportFinding("the re-encoding does not load");
    }
    if (QSize(result.Width(), result.Height()) != header)
        reportFinding("the re-encoding has another size");
}

} // namespace dwindle::test
