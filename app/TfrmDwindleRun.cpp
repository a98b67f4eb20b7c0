// The Run command: the batch shrink run. The runner (run/Runner.h) walks
// every row of the picture listing and decides each one; the window observes
// it: for each row typed exactly "JPG" it shows the stored picture, then the
// re-encoding at quality 40 beside the run's maxima, and processes its
// pending messages; its writer writes where the runner says so through
// UpdateImage, in the open transaction. At the end of the listing the bar
// stands full. A row that stops the run ends it, and its failure is shown.
// Nothing is committed here: the transaction ends when the program does.

#include "TImage.h"
#include "TLabel.h"
#include "TProgressBar.h"
#include "TfrmDwindle.h"
#include "core/Stream.h"
#include "run/ListingSource.h"
#include "run/RunObserver.h"
#include "run/RunWriter.h"
#include "run/Runner.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <exception>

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

} // namespace

// What the window does with each row of one run. The busy flag is set when
// the listing has opened and cleared first whichever way the run ends; the
// maxima are the run's own.
class TfrmDwindle::RunWindow final : public RunObserver, public RunWriter {
public:
    explicit RunWindow(TfrmDwindle& form) : f_(form) {}
    ~RunWindow() override
    {
        if (started_)
            f_.FRunning = false;
    }
    RunWindow(const RunWindow&) = delete;
    RunWindow& operator=(const RunWindow&) = delete;

    RowWork work() const override { return RowWork{true, true}; }

    void started(int count) override
    {
        f_.pbCount->SetMax(count);
        f_.pbCount->SetPosition(0);
        f_.FRunning = true;
        started_ = true;
    }

    void handling(const RowOutcome& row) override
    {
        showProgress(row.windowPosition);
        f_.lblFirstName->SetCaption(QString::fromStdString(row.firstName));
        f_.lblLastName->SetCaption(QString::fromStdString(row.lastName));
    }

    void storedLoaded(const RowPictures& p) override
    {
        const TJPEGImage& stored = *p.storedImage;
        f_.lblStreamSize->SetCaption(decimal(p.stored.Size()));
        f_.lblWidth->SetCaption(decimal(stored.Width()));
        f_.lblHeight->SetCaption(decimal(stored.Height()));
        // The stored side's quality label shows the result image's Quality,
        // which nothing sets: always the default 90. Users know the figure;
        // it is not the stored picture's quality.
        f_.lblQuality->SetCaption(decimal(p.result->Quality()));
        f_.imgOriginal->SetPicture(&stored);

        maxSize_ = std::max(storedSizeAsKept(p.stored.Size()), maxSize_);
        maxWidth_ = std::max(stored.Width(), maxWidth_);
        maxHeight_ = std::max(stored.Height(), maxHeight_);
    }

    void shrunk(const RowPictures& p) override
    {
        const TJPEGImage& result = *p.result;
        f_.imgShrunk->SetPicture(&result);
        f_.lblShrunkSize->SetCaption(decimal(p.shrunk.Size()));
        f_.lblShrunkWidth->SetCaption(decimal(result.Width()));
        f_.lblShrunkHeight->SetCaption(decimal(result.Height()));
        // The shrunk side's quality label shows the working image's Quality:
        // the 40 it was re-encoded at (the result image was only loaded and
        // keeps its default).
        f_.lblShrunkQuality->SetCaption(decimal(p.working->Quality()));
        f_.lblMaxSize->SetCaption(decimal(maxSize_));
        f_.lblMaxWidth->SetCaption(decimal(maxWidth_));
        f_.lblMaxHeight->SetCaption(decimal(maxHeight_));
        repaintChanged(f_);
    }

    std::optional<std::string> write(const RowOutcome& row, TMemoryStream& shrunk) override
    {
        f_.UpdateImage(row.imageId, shrunk);
        return std::nullopt;
    }

    void between(const RowOutcome&) override
    {
        f_.imgOriginal->SetPicture(nullptr);
        f_.imgShrunk->SetPicture(nullptr);
        // A click on Run delivered here starts a nested run, which leaves
        // the listing at its end; a close request is refused while FRunning
        // is set.
        processPendingMessages();
    }

    // The end of the listing: the bar, which counts only the JPG rows on the
    // way, stands full and the count reads "N of N", so that a finished run
    // looks finished. An outer run whose nested run reached the end gets
    // here too, with the same count.
    void showEnd() { showProgress(f_.pbCount->Max()); }

private:
    // The bar's position (its maximum is the run's count since started()),
    // and "K of M" as the bar holds them.
    void showProgress(int position)
    {
        f_.pbCount->SetPosition(position);
        f_.lblProgress->SetCaption(QString::asprintf("%d of %d", f_.pbCount->Position(), f_.pbCount->Max()));
    }

    TfrmDwindle& f_;
    bool started_ = false;
    std::int32_t maxSize_ = 0;
    std::int32_t maxWidth_ = 0;
    std::int32_t maxHeight_ = 0;
};

void TfrmDwindle::btnRunClick(QObject* /*Sender*/)
{
    if (!FRunner) {
        FRows = std::make_unique<ListingSource>(*FStore);
        FRunner = std::make_unique<Runner>(*FRows, RunnerOptions{FRunWorkers});
    }
    // The listing is executed anew, so a run (also one started inside
    // another) always begins at the first row.
    RunWindow window(*this);
    const RunEnd end = FRunner->run(window, window);
    if (end.how == RunEnd::How::Listed)
        window.showEnd();
    // The failure goes to the default handler, which shows it; the run
    // stays where it stopped.
    if (end.stop)
        std::rethrow_exception(end.stop->failure);
}

} // namespace dwindle
