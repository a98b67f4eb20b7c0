// The worker threads by themselves: a job taken while a worker makes it
// hands over the worker's pictures, the same as a job made at its turn; a
// job dropped while it runs is called off and leaves the workers free; jobs
// queued beyond the workers are each made once, by a worker or by their
// taker, and a dropped queued job never starts.

#include "run/RowWorkers.h"
#include "tools/Portrait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace dwindle::test {
namespace {

// A large portrait, so that its work lasts long enough to be met running.
SharedBytes largePortrait(std::uint64_t seed)
{
    const std::vector<std::uint8_t> bytes = tools::makePortrait(seed, 95, 1.5, 1200, 1600);
    return SharedBytes::copy(bytes.data(), bytes.size());
}

// Waits until the workers make something (a job left the queue).
void waitUntilRunning(RowWorkers& workers)
{
    while (workers.running() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The facts of the job's bytes as the taker makes them at its turn.
ShrinkFacts madeHere(const SharedBytes& stored)
{
    RowPictures pictures;
    pictures.stored.WriteShared(stored);
    makeRowPictures(pictures, RowWork{});
    return pictures.facts;
}

TEST(RowWorkers, AJobTakenWhileItRunsHandsOverTheWorkersPictures)
{
    RowWorkers workers(1);
    const SharedBytes stored = largePortrait(41);
    const auto job = std::make_shared<RowJob>(stored, RowWork{});
    workers.submit(job);
    waitUntilRunning(workers);
    const TakenRow taken = workers.take(job);
    ASSERT_TRUE(taken.pictures) << "the worker's pictures were not handed over";
    const ShrinkFacts expected = madeHere(stored);
    EXPECT_EQ(taken.pictures->facts.shrunkBytes, expected.shrunkBytes);
    EXPECT_EQ(taken.pictures->facts.width, expected.width);
    EXPECT_GT(taken.seconds, 0);
    EXPECT_EQ(workers.inFlight(), 0);
}

TEST(RowWorkers, AJobDroppedWhileItRunsIsCalledOffAndTheWorkersAreFree)
{
    RowWorkers workers(1);
    const auto job = std::make_shared<RowJob>(largePortrait(42), RowWork{true, true});
    workers.submit(job);
    waitUntilRunning(workers);
    workers.drop(job);
    workers.waitIdle();
    EXPECT_EQ(workers.inFlight(), 0);
    EXPECT_FALSE(workers.take(job).pictures) << "a dropped job's pictures were handed over";

    // The worker takes the next job as if nothing had been dropped.
    const SharedBytes next = largePortrait(43);
    const auto another = std::make_shared<RowJob>(next, RowWork{});
    workers.submit(another);
    waitUntilRunning(workers);
    const TakenRow taken = workers.take(another);
    ASSERT_TRUE(taken.pictures);
    EXPECT_EQ(taken.pictures->facts.shrunkBytes, madeHere(next).shrunkBytes);
}

// More jobs than workers, the pool's pixel buffers kept busy: every job is
// taken once in order, made by a worker or, where none had started it, by
// its taker (no pictures handed over); a job dropped in the queue is not
// made.
TEST(RowWorkers, QueuedJobsAreEachMadeOnceByAWorkerOrByTheirTaker)
{
    RowWorkers workers(2);
    std::vector<std::shared_ptr<RowJob>> jobs;
    std::vector<SharedBytes> stored;
    for (int i = 0; i < 8; ++i) {
        stored.push_back(largePortrait(50 + static_cast<std::uint64_t>(i)));
        jobs.push_back(std::make_shared<RowJob>(stored.back(), RowWork{true, true}));
        workers.submit(jobs.back());
    }
    workers.drop(jobs[7]);
    for (std::size_t i = 0; i < 7; ++i) {
        const TakenRow taken = workers.take(jobs[i]);
        if (taken.pictures) {
            EXPECT_EQ(taken.pictures->facts.shrunkBytes, madeHere(stored[i]).shrunkBytes) << "job " << i;
        }
    }
    workers.waitIdle();
    EXPECT_EQ(workers.inFlight(), 0) << "a dropped or taken job is still queued or made";
}

} // namespace
} // namespace dwindle::test
