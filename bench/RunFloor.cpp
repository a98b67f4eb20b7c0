// The job's floor: what a batch run has to do at the least, in one thread and
// one process without a window. Every row of the listing along the run's own
// road (run/Runner.h, without workers): for a JPG row the blob read, decoded,
// encoded at quality 40, the re-encoding decoded (what the shrunk picture's
// box does to show it), and, where the write rule says so, a new blob and the
// update; all in one transaction, committed at the end.
#include "RunBench.h"

#include "db/PictureStore.h"
#include "run/ListingSource.h"
#include "run/RunObserver.h"
#include "run/Runner.h"
#include "run/StoreWriter.h"

#include <chrono>

namespace dwindle::bench {

namespace {

class FloorObserver final : public RunObserver {
public:
    explicit FloorObserver(RunFigures& figures) : figures_(figures) {}
    // The re-encoding decoded whole, as its box would take it.
    void shrunk(const RowPictures& pictures) override { pictures.result->EnsureBitmap(); }
    void decided(const RowOutcome& outcome) override
    {
        figures_.pictures += outcome.read ? 1 : 0;
        figures_.written += outcome.action == RowAction::Write ? 1 : 0;
    }

private:
    RunFigures& figures_;
};

} // namespace

RunFigures runFloor(const DatabaseLocation& where)
{
    RunFigures figures;
    // The window's own store, connected as Connect connects.
    PictureStore store(defaultClientLibrary());
    store.Connect(where);

    const auto start = std::chrono::steady_clock::now();
    {
        ListingSource rows(store);
        FloorObserver observer(figures);
        StoreWriter writer(store);
        const RunEnd end = Runner(rows, RunnerOptions{0}).run(observer, writer);
        if (end.stop)
            std::rethrow_exception(end.stop->failure);
    }
    store.Commit();
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return figures;
}

} // namespace dwindle::bench
