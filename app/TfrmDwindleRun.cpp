// The Run command: the batch shrink run. Walks every row of the picture
// listing (db/PictureListing.h) along the run's road (picture/ShrinkRun.h):
// each row typed exactly "JPG" is shown, re-encoded at quality 40, shown
// again beside the run's maxima and, where the write rule says so
// (picture/RowDecision.h), written back in the open transaction. At the end
// of the listing the bar stands full. Nothing is committed here: the
// transaction ends when the program does.

#include "TButton.h"
#include "TImage.h"
#include "TLabel.h"
#include "TProgressBar.h"
#include "TfrmDwindle.h"
#include "core/Stream.h"
#include "db/PictureListing.h"
#include "picture/JPEGImage.h"
#include "picture/Shrink.h"
#include "picture/ShrinkRun.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>

namespace dwindle {

namespace {

// Passes after which the pending messages count as processed even when every
// pass still found something (a zero-interval timer would otherwise keep the
// run here for ever).
constexpr int kMaxMessagePasses = 1000;

// Dispatches every pending message: window-system input, posted events (paint
// requests, close requests, queued clicks) and due timers, then whatever those
// posted in turn, until a pass finds nothing to do. One call of
// QCoreApplication::processEvents() is a single pass: events posted while it
// dispatches wait for the next one. Deferred deletions posted by the handlers
// that are still on the stack stay deferred, as Qt intends: the objects may
// still be in use further up.
void processPendingMessages()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    for (int pass = 0; pass < kMaxMessagePasses; ++pass)
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            break;
}

QString decimal(std::int64_t value)
{
    return QString::number(value);
}

// Repaints the window at once: when this returns, the window shows the new
// contents of every control. Only what has changed since the last paint is
// painted (the labels given new texts, the boxes given pictures, the bar when
// it moved: each marked itself for painting when it changed); the rest of the
// window already shows what it would paint. QWidget::repaint() would paint
// the whole window, every label and button included, on every row.
void repaintChanged(QWidget& window)
{
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
}

// The run's objects (ShrinkRun: the picture stream, the working image and
// the result image, created in this order and freed in the same order) and
// the busy flag, which is cleared first whichever way the run ends, once the
// run has set it.
class RunState {
public:
    RunState(bool& running, const std::unordered_set<std::int32_t>& severalPictures)
        : running_(running), shrink(severalPictures)
    {
    }
    ~RunState()
    {
        if (started_)
            running_ = false;
    }
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    void start() noexcept
    {
        running_ = true;
        started_ = true;
    }

private:
    bool& running_;
    bool started_ = false;

public:
    ShrinkRun shrink;
};

} // namespace

void TfrmDwindle::btnRunClick(QObject* /*Sender*/)
{
    // Both statements are executed anew, so a run (also one started inside
    // another) always begins at the first row.
    PictureListing listing(*FStore);
    pbCount->SetMax(listing.count());
    pbCount->SetPosition(0);

    RunState run(FRunning, listing.severalPictures());
    run.start();

    std::int32_t maxSize = 0;
    std::int32_t maxWidth = 0;
    std::int32_t maxHeight = 0;

    // What the window does at each stage of a row that is typed exactly
    // "JPG" (ShrinkRun.h): "jpg", "JPEG", " JPG" and a blank-padded "JPG "
    // are other types, passed over without a step.
    RowSteps steps;
    steps.handled = [&] {
        pbCount->SetPosition(pbCount->Position() + 1);
        lblProgress->SetCaption(QString::asprintf("%d of %d", pbCount->Position(), pbCount->Max()));
        lblFirstName->SetCaption(QString::fromStdString(listing.firstName()));
        lblLastName->SetCaption(QString::fromStdString(listing.lastName()));
    };
    steps.readStored = [&](TMemoryStream& stream) {
        listing.readPicture(stream);
        return listing.imageId();
    };
    steps.storedLoaded = [&](TJPEGImage& working, const TMemoryStream& stream) {
        lblStreamSize->SetCaption(decimal(stream.Size()));
        lblWidth->SetCaption(decimal(working.Width()));
        lblHeight->SetCaption(decimal(working.Height()));
        // The stored side's quality label shows the result image's Quality,
        // which nothing sets: always the default 90. Users know the figure;
        // it is not the stored picture's quality.
        lblQuality->SetCaption(decimal(run.shrink.result().Quality()));
        imgOriginal->SetPicture(&working);

        maxSize = std::max(storedSizeAsKept(stream.Size()), maxSize);
        maxWidth = std::max(working.Width(), maxWidth);
        maxHeight = std::max(working.Height(), maxHeight);
    };
    steps.shrunk = [&](TJPEGImage& result, const TMemoryStream& stream) {
        imgShrunk->SetPicture(&result);
        lblShrunkSize->SetCaption(decimal(stream.Size()));
        lblShrunkWidth->SetCaption(decimal(result.Width()));
        lblShrunkHeight->SetCaption(decimal(result.Height()));
        // The shrunk side's quality label shows the working image's Quality:
        // the 40 it was re-encoded at (the result image was only loaded and
        // keeps its default).
        lblShrunkQuality->SetCaption(decimal(run.shrink.working().Quality()));
        lblMaxSize->SetCaption(decimal(maxSize));
        lblMaxWidth->SetCaption(decimal(maxWidth));
        lblMaxHeight->SetCaption(decimal(maxHeight));
        repaintChanged(*this);
    };
    steps.write = [&](std::int32_t imageId, TMemoryStream& stream) { UpdateImage(imageId, stream); };

    while (!listing.atEnd()) {
        if (run.shrink.row(listing.type(), steps).decision.action != RowAction::Pass) {
            imgOriginal->SetPicture(nullptr);
            imgShrunk->SetPicture(nullptr);
            // A click on Run delivered here starts a nested run, which leaves
            // the listing at its end; a close request is refused while
            // FRunning is set.
            processPendingMessages();
        }
        listing.next();
    }
    // The end of the listing: the bar, which counts only the JPG rows on the
    // way, stands full and the count reads "N of N", so that a finished run
    // looks finished. A run that stopped at a failure never gets here and
    // stays where it stopped; an outer run whose nested run reached the end
    // gets here too, with the same count.
    pbCount->SetPosition(pbCount->Max());
    lblProgress->SetCaption(QString::asprintf("%d of %d", pbCount->Position(), pbCount->Max()));
}

} // namespace dwindle
