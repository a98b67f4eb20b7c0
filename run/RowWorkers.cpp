#include "RowWorkers.h"

#include "picture/Cancellation.h"

#include <algorithm>

#include <time.h>

namespace dwindle {

double threadSeconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

RowWorkers::RowWorkers(int threads)
{
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

RowWorkers::~RowWorkers()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        for (const auto& job : queue_)
            job->state_ = RowJob::State::Dropped;
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void RowWorkers::submit(const std::shared_ptr<RowJob>& job)
{
    if (threads_.empty())
        return; // the taker makes it
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    queued_.notify_one();
}

TakenRow RowWorkers::take(const std::shared_ptr<RowJob>& job)
{
    std::unique_lock lock(mutex_);
    if (job->state_ == RowJob::State::Queued) {
        // Nobody has started it: it is the taker's.
        job->state_ = RowJob::State::Dropped;
        queue_.erase(std::remove(queue_.begin(), queue_.end(), job), queue_.end());
        return {};
    }
    // While a worker makes this row, the taker makes the next queued one
    // rather than wait idle: the two finish about together.
    while (job->state_ == RowJob::State::Running) {
        if (queue_.empty()) {
            done_.wait(lock, [&] { return job->state_ != RowJob::State::Running || !queue_.empty(); });
            continue;
        }
        std::shared_ptr<RowJob> other = std::move(queue_.front());
        queue_.pop_front();
        makeHere(*other, lock);
    }
    TakenRow taken;
    if (job->state_ == RowJob::State::Done && job->pictures_) {
        taken.pictures = std::move(job->pictures_);
        taken.seconds = job->seconds_;
    }
    job->state_ = RowJob::State::Dropped;
    return taken;
}

void RowWorkers::drop(const std::shared_ptr<RowJob>& job)
{
    std::unique_ptr<RowPictures> freed; // freed outside the lock
    const std::lock_guard lock(mutex_);
    if (job->state_ == RowJob::State::Queued)
        queue_.erase(std::remove(queue_.begin(), queue_.end(), job), queue_.end());
    if (job->state_ != RowJob::State::Running) {
        freed = std::move(job->pictures_);
        job->state_ = RowJob::State::Dropped;
    } else {
        job->state_ = RowJob::State::Dropped; // the worker frees its pictures when it ends
        job->calledOff_ = true;
    }
}

void RowWorkers::waitIdle()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
}

int RowWorkers::running()
{
    const std::lock_guard lock(mutex_);
    return running_;
}

int RowWorkers::inFlight()
{
    const std::lock_guard lock(mutex_);
    return running_ + static_cast<int>(queue_.size());
}

void RowWorkers::work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [&] { return ending_ || !queue_.empty(); });
        if (queue_.empty())
            return; // ending
        std::shared_ptr<RowJob> job = std::move(queue_.front());
        queue_.pop_front();
        makeHere(*job, lock);
    }
}

void RowWorkers::makeHere(RowJob& job, std::unique_lock<std::mutex>& lock)
{
    job.state_ = RowJob::State::Running;
    ++running_;
    lock.unlock();
    {
        std::unique_ptr<RowPictures> pictures;
        const double start = threadSeconds();
        try {
            const CancelScope cancel(job.calledOff_);
            pictures = std::make_unique<RowPictures>();
            pictures->stored.WriteShared(job.stored());
            makeRowPictures(*pictures, job.work_);
            if (!job.work_.images)
                pictures->dropImages();
        } catch (...) {
            // The bytes' failure (or the machine's), or the work called
            // off: the taker makes the row again and meets any failure at
            // its stage, as the run shows it.
            pictures.reset();
        }
        const double seconds = threadSeconds() - start;

        lock.lock();
        if (job.state_ == RowJob::State::Running) {
            job.pictures_ = std::move(pictures);
            job.seconds_ = seconds;
            job.state_ = RowJob::State::Done;
        }
        if (pictures) { // dropped meanwhile: freed here, not under the lock
            lock.unlock();
            pictures.reset();
            lock.lock();
        }
        --running_;
        done_.notify_all();
    }
}

} // namespace dwindle
