#pragma once
// The plan of a run: the runner (run/Runner.h) over the listing as Run reads
// it, each row's outcome recorded instead of shown. The writes are left out,
// or made in a transaction that is rolled back (WriteTrial.h); the rules, the
// order and the stops are the run's own.

#include "run/RowOutcome.h"
#include "run/RunObserver.h"
#include "run/RunWriter.h"
#include "run/Runner.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace dwindle {
class RowSource;
} // namespace dwindle

namespace dwindle::check {

class TimedReads;

struct PlannedRow : RowOutcome {
    // The rehearsal's read-back of a written row: the bytes that the server
    // holds for the id after the write, where they are not the ones written
    // (a trigger changed or kept them).
    std::optional<std::int64_t> heldBytes;
    // A write that stops because another connection holds the row
    // (HeldRow.h), which the window would wait for.
    bool heldByAnother = false;
    // The check's own read of the row's stored picture (in pieces of
    // PicturePieces::Large), wall-clock seconds; 0 where it was not read or
    // not timed.
    double readSeconds = 0;
    // The check's own processor time in that read: the client library's
    // work on the bytes, which the window spends too, on its decode's side
    // of the ledger (TimeModel.h), and which is not the server's.
    double readOwnSeconds = 0;
};

// What the server is taken to answer to Run's first write, where the plan
// does not write: the refusal's text, and whether it is the failure box's
// own text (the server's answer to a probe or a trial) or inferred from the
// server's records.
struct WriteRefusal {
    std::string message;
    bool boxText = true;
};

struct ListingPlan {
    int count = 0;                            // what the run's bar counts to (its count statement)
    std::deque<PlannedRow> rows;              // every listing row, in the run's order
    std::optional<RowOutcome> listingFailure; // the count or the listing failed: the run stops before its first row
    bool complete = false;                    // the listing was read to its end
    // The answer that the plan took for Run's first write, where it wrote
    // nothing: that write's stop is this refusal.
    std::optional<WriteRefusal> assumedRefusal;
};

// Whether the run writes a picture, or stops at a write.
bool writesAPicture(const ListingPlan& plan);

// Progress: rows done of the count, on the calling thread.
using PlanProgress = std::function<void(int done, int count)>;

// Records each outcome into a plan: the count at the start, every row as the
// runner decides it, a stop before the first row as the plan's
// listingFailure.
class PlanRecorder : public RunObserver {
public:
    // reads: where the source's reads are timed, each row's time is
    // recorded with it (PlannedRow::readSeconds); not owned.
    PlanRecorder(ListingPlan& plan, const PlanProgress& progress, const TimedReads* reads = nullptr)
        : plan_(plan), progress_(progress), reads_(reads)
    {
    }

    void started(int count) override { plan_.count = count; }
    void decided(const RowOutcome& outcome) override;

    // The run's end as a plan takes it: the listing's end makes it complete;
    // a failure of the listing after its first row, which leaves nothing to
    // go on with, leaves the call: the check cannot tell the rest.
    void finish(const RunEnd& end);

protected:
    // The row just recorded, for a recorder that adds what it knows of it.
    virtual void recorded(PlannedRow& /*row*/) {}

private:
    ListingPlan& plan_;
    const PlanProgress& progress_;
    const TimedReads* reads_;
};

// The policy of a plan: every row is told, after a picture or a write that
// stops the run as if it had been dealt with.
inline constexpr RunPolicy kPlanPolicy{AfterStop::GoOn, false};

// The plan on the rows of source, read on the calling thread (each picture's
// read timed), their pictures made on `workers` threads. The first write
// meets `refusal` when there is one; the others are planned as writes. Every row is planned: after a
// picture that stops the run the plan goes on, as if it had been dealt with.
// Failures of the listing are the plan's listingFailure (before the first
// row) or leave the call (later: the check cannot tell the rest).
ListingPlan planListing(RowSource& source, int workers, const PlanProgress& progress,
                        const std::optional<WriteRefusal>& refusal = std::nullopt);

} // namespace dwindle::check
