#pragma once
// The run: the listing's rows, each taken along the road of a row to one
// outcome (RowOutcome.h). For a row typed exactly "JPG": the stored picture
// read, loaded and shown, re-encoded at quality 40 and shown, the write rule
// (RowRules.h) and the write. Three seams: the writer (RunWriter.h) makes the
// one write, the observer (RunObserver.h) sees each stage and outcome, and
// the policy (RunPolicy) says whether the run goes on after a stop; the run's
// end comes back as a value (RunEnd). The rows' pictures are made ahead of
// their turn on worker threads (RowWorkers.h); the decision, the showing and
// the writes happen here, on the calling thread and its one connection, in
// the listing's order.
//
// A runner lives as long as its source: a run started while another is in
// progress (the window's nested run, from its processing of messages between
// rows) opens the listing again and drops the work in flight, and the outer
// run then goes on where the nested one left the listing, as the shared
// statements would have it: at its end, or after the row that stopped it.
// Whichever way a run ends, the work made ahead for it is called off before
// the call returns: no worker goes on for rows that nobody takes now.

#include "RowOutcome.h"
#include "RowSource.h"
#include "RowWorkers.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace dwindle {

class RunObserver;
class RunWriter;

struct RunnerOptions {
    // Worker threads that make the rows' pictures ahead; 0: each row is made
    // at its turn on the calling thread, which reads no row ahead.
    int workers = 0;
    // The rows' pictures in flight, read but not yet at their turn, in bytes
    // as rowPicturesCost() tells them; at least one row is always read.
    std::int64_t bytesAhead = std::int64_t{64} << 20;
};

// What a run does after a row that stops it.
enum class AfterStop {
    End,  // the window's run: its failure box opens and the run ends there
    GoOn, // a plan's: every row is told, as if the stopping row had been dealt with
    // Goes on after a picture or a row's columns that stop the run, and ends
    // at a write that fails: where the writes are the caller's own reading
    // (dwindle-restore's), whose failure leaves nothing to go on with.
    GoOnPastPictures,
};

struct RunPolicy {
    AfterStop afterStop = AfterStop::End;
    // The run ends after its first write, made or refused: a write trial.
    bool endAfterFirstWrite = false;
};

// How a run ended.
struct RunEnd {
    enum class How {
        Listed,     // the listing's end was reached
        Stopped,    // a stop ended it: the policy's End, or a failure of the listing that leaves no row to go on with
        FirstWrite, // the policy's first write was reached
    };
    How how = How::Listed;
    // Stopped: the row that stopped the run (row 0: before the first row,
    // the listing did not open).
    std::optional<RowOutcome> stop;
};

// The worker threads that the window's run uses: one per core beyond the one
// that the window's own thread needs.
int windowWorkers() noexcept;

// The rows that a run with this many workers holds read ahead of its turn,
// the row at its turn included (fewer where their pictures pass
// RunnerOptions::bytesAhead): enough for every worker to have the next row
// queued while it makes one; without workers, the row at its turn alone.
int rowsReadAhead(int workers) noexcept;

class Runner {
public:
    // Does not take ownership of the source, which must outlive the runner.
    Runner(RowSource& source, RunnerOptions options);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // One run over the whole listing, opened anew: each row's outcome decided
    // in the listing's order, shown to the observer, its write made by the
    // writer. A failure that the observer raises leaves the call.
    RunEnd run(RunObserver& observer, RunWriter& writer, RunPolicy policy = {});

    // The rows' work queued or being made on the workers: none between runs.
    int workInFlight() { return workers_.inFlight(); }

private:
    struct Pending;

    void openListing();
    void dropPending() noexcept;
    void callOffWorkInFlight() noexcept;
    void readAhead(const RowWork& work);
    RowOutcome road(Pending& row, RunObserver& observer, RunWriter& writer, WriteRule& rule, const RowWork& work);
    std::exception_ptr unreadColumn(const RowOutcome& row, const std::string& column, std::exception_ptr cause) const;
    RowOutcome stopped(RowOutcome outcome, StopStage stage, std::exception_ptr failure,
                       const SharedBytes* stored) const;

    RowSource& source_;
    RunnerOptions options_;
    RowWorkers workers_;

    // The listing as the runs share it: the rows read ahead and not yet at
    // their turn, the next row's number, the bar.
    std::deque<Pending> pending_;
    std::int64_t pendingCost_ = 0;
    bool sourceDone_ = true; // no more rows to read (the end, or a failure, which pending_ holds)
    int nextRow_ = 1;
    int count_ = 0;
    int position_ = 0;
};

} // namespace dwindle
