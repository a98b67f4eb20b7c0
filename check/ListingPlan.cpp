#include "ListingPlan.h"

#include "BoundedQueue.h"
#include "core/Stream.h"
#include "db/PictureListing.h"
#include "db/PictureStore.h"
#include "picture/Shrink.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include <time.h>

namespace dwindle::check {

namespace {

struct Job {
    PlannedRow* row;
    std::unique_ptr<TMemoryStream> stored;
};

// Rows' bytes queued per worker beyond the one it works on.
constexpr std::size_t kQueuedPerWorker = 2;

// The processor time of the calling thread so far: a row's work measured so
// is what the window's one thread spends on it, however many other threads
// (the reader, the other workers, other programs) share the cores meanwhile.
double threadSeconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

ListingPlan planListing(PictureStore& store, int workers, const std::function<void(int, int)>& progress)
{
    if (workers < 1)
        workers = 1;
    ListingPlan plan;
    // The same statements and bytes as the run reads, the pictures in fewer
    // round trips: the reader is the one part of the check that does not
    // spread over the cores.
    PictureListing listing(store, PicturePieces::Large);
    plan.count = listing.count();

    BoundedQueue<Job> queue(kQueuedPerWorker * static_cast<std::size_t>(workers));
    std::atomic<int> planned{0};
    std::vector<std::thread> threads;
    std::exception_ptr workerFailure;
    std::mutex failureMutex;
    auto work = [&] {
        while (std::optional<Job> job = queue.pop()) {
            try {
                const double start = threadSeconds();
                job->row->plan = planShrink(*job->stored);
                job->row->workSeconds = threadSeconds() - start;
            } catch (...) {
                // planShrink turns the picture's failures into a plan; what
                // is left is the machine's (no memory for the plan itself).
                const std::lock_guard lock(failureMutex);
                if (!workerFailure)
                    workerFailure = std::current_exception();
            }
            job->stored.reset();
            ++planned;
        }
    };

    auto report = [&] {
        if (progress)
            progress(planned.load(), plan.count);
    };
    try {
        for (int i = 0; i < workers; ++i)
            threads.emplace_back(work);
        while (!listing.atEnd()) {
            PlannedRow& row = plan.rows.emplace_back();
            row.row = static_cast<int>(plan.rows.size());
            row.imageId = listing.imageId();
            row.firstName = listing.firstName();
            row.lastName = listing.lastName();
            row.typeNull = listing.typeIsNull();
            row.type = listing.type();
            if (isShrunkType(row.type)) {
                // Only a row that Run handles has its picture read, as in the run.
                auto stored = std::make_unique<TMemoryStream>();
                listing.readPicture(*stored);
                row.bytesRead = true;
                queue.push(Job{&row, std::move(stored)});
            } else {
                row.plan = RowPlan{};
                ++planned;
            }
            report();
            listing.next();
        }
    } catch (...) {
        queue.close();
        for (std::thread& t : threads)
            t.join();
        throw;
    }
    queue.close();
    for (std::thread& t : threads)
        t.join();
    store.qryImages()->Close();
    report();
    if (workerFailure)
        std::rethrow_exception(workerFailure);

    // The write rule in the run's order, as the run applies it row after row.
    WriteRule rule(listing.severalPictures());
    for (PlannedRow& row : plan.rows)
        if (row.bytesRead && row.plan.action != RowAction::Stop)
            row.plan.decided(rule.decide(row.imageId, row.plan.facts));
    return plan;
}

} // namespace dwindle::check
