#pragma once
// The threads that make rows' pictures ahead of their turn (RowPictures.h),
// and the hand-over of each row's pictures to the thread that shows it. A
// row whose turn comes before any worker has started it is made by that
// thread itself, so no thread waits for work that nobody does.

#include "RowPictures.h"
#include "core/Stream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dwindle {

// One handled row's work: its stored bytes, and once made, its pictures.
class RowJob {
public:
    RowJob(SharedBytes stored, RowWork work) : stored_(std::move(stored)), work_(work) {}

    const SharedBytes& stored() const noexcept { return stored_; }

private:
    friend class RowWorkers;
    enum class State { Queued, Running, Done, Dropped };

    SharedBytes stored_;
    RowWork work_;
    State state_ = State::Queued;
    std::unique_ptr<RowPictures> pictures_; // made, when Done; null when the work failed
    double seconds_ = 0;
    std::atomic<bool> calledOff_{false}; // dropped while it runs: its decode ends at its next step
};

// What take() hands over: the row's pictures made by a worker, or nothing
// (no worker had started it, or its work failed): the taker then makes them
// itself, meeting any failure of the bytes at its own stage.
struct TakenRow {
    std::unique_ptr<RowPictures> pictures; // null: make them here
    double seconds = 0;                    // the worker's processor time on them
};

class RowWorkers {
public:
    // threads 0: no worker; every row is made by its taker.
    explicit RowWorkers(int threads);
    // Drops the queued work, waits for the running work and ends the threads.
    ~RowWorkers();
    RowWorkers(const RowWorkers&) = delete;
    RowWorkers& operator=(const RowWorkers&) = delete;

    int threads() const noexcept { return static_cast<int>(threads_.size()); }

    // Queues the job for the next free worker (none: it waits for take()).
    void submit(const std::shared_ptr<RowJob>& job);
    // The job's pictures: a worker's, made while the taker makes the next
    // queued rows' (or waits, when none is queued); none when no worker has
    // started (the job is then the taker's) or the work failed.
    TakenRow take(const std::shared_ptr<RowJob>& job);
    // The job will not be taken: a queued one never starts, a running one is
    // called off (its decode ends at its next step) and its pictures are
    // freed when it ends. A dropped job taken later is the taker's to make.
    void drop(const std::shared_ptr<RowJob>& job);
    // Waits until no job runs (the jobs dropped before end at their next
    // step).
    void waitIdle();
    // The jobs being made, and those queued or being made: what is in flight.
    int running();
    int inFlight();

private:
    void work();
    // Makes the job's pictures on the calling thread, the lock released
    // meanwhile; the job is Done (or stays Dropped) when it returns.
    void makeHere(RowJob& job, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable queued_; // a job was queued, or the end came
    std::condition_variable done_;   // a job was done
    std::deque<std::shared_ptr<RowJob>> queue_;
    int running_ = 0; // jobs being made, by a worker or by a taker
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

// The processor time of the calling thread so far, in seconds: a row's work
// measured so is what one thread spends on it, however many others share the
// cores meanwhile.
double threadSeconds() noexcept;

} // namespace dwindle
