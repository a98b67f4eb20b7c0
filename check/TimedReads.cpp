/*
 * Wraps another row source and passes every call on to it, while timing each picture read: the
 * wall clock and the calling thread's processor time, stored by row. open() resets the per-row
 * times and the row counter, and next() advances that counter.
 */
#include "TimedReads.h"

#include "run/RowWorkers.h"

#include <chrono>

namespace dwindle::check {

void TimedReads::open()
{
    seconds_.clear();
    ownSeconds_.clear();
    // Rows count from 1, so the row being read is stored at index row_ - 1.
    row_ = 1;
    source_.open();
}

void TimedReads::readPicture(TMemoryStream& stream)
{
    const auto start = std::chrono::steady_clock::now();
    const double ownStart = threadSeconds();
    source_.readPicture(stream);
    const double own = threadSeconds() - ownStart;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The vectors grow only when a row is read. Rows that were passed over without a read stay at
    // 0.
    if (seconds_.size() < static_cast<std::size_t>(row_)) {
        seconds_.resize(static_cast<std::size_t>(row_));
        ownSeconds_.resize(static_cast<std::size_t>(row_));
    }
    seconds_[static_cast<std::size_t>(row_ - 1)] = seconds;
    ownSeconds_[static_cast<std::size_t>(row_ - 1)] = own;
}

void TimedReads::next()
{
    source_.next();
    ++row_;
}

double TimedReads::secondsOf(int row) const
{
    return row >= 1 && static_cast<std::size_t>(row) <= seconds_.size() ? seconds_[static_cast<std::size_t>(row - 1)]
                                                                        : 0;
}

double TimedReads::ownSecondsOf(int row) const
{
    return row >= 1 && static_cast<std::size_t>(row) <= ownSeconds_.size()
               ? ownSeconds_[static_cast<std::size_t>(row - 1)]
               : 0;
}

} // namespace dwindle::check
