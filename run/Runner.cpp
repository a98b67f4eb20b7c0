#include "Runner.h"

#include "RunSink.h"
#include "core/Exceptions.h"
#include "core/FailureText.h"
#include "picture/ByteKind.h"

#include <algorithm>
#include <thread>

namespace dwindle {

// A row read ahead: its columns, and for a row typed "JPG" its picture's job
// or the failure met reading it; or the failure met moving to it.
struct Runner::Pending {
    int row = 0;
    ListedRow columns;
    std::shared_ptr<RowJob> job;
    std::exception_ptr readFailure;  // its picture could not be read
    std::exception_ptr fetchFailure; // the listing could not move to it
    std::int64_t cost = 0;
};

int windowWorkers() noexcept
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? static_cast<int>(cores) - 1 : 0;
}

Runner::Runner(RowSource& source, RunnerOptions options)
    : source_(source), options_(options), workers_(std::max(0, options.workers))
{
}

Runner::~Runner()
{
    dropPending();
}

void Runner::dropPending() noexcept
{
    for (const Pending& p : pending_)
        if (p.job)
            workers_.drop(p.job);
    pending_.clear();
    pendingCost_ = 0;
}

void Runner::openListing()
{
    // The work in flight belongs to the listing as it was.
    dropPending();
    sourceDone_ = true;
    source_.open();
    sourceDone_ = false;
    nextRow_ = 1;
    count_ = source_.count();
    position_ = 0;
}

void Runner::readAhead(const RowWork& work)
{
    // Without workers nothing is made ahead, so nothing is read ahead: the
    // row is read at its turn.
    const std::size_t rowsAhead = workers_.threads() == 0 ? 1 : 2 * static_cast<std::size_t>(workers_.threads()) + 2;
    while (!sourceDone_ && pending_.size() < rowsAhead && (pending_.empty() || pendingCost_ < options_.bytesAhead)) {
        // Whatever fails here is met at its own row's turn, so that the rows
        // before it are handled as if nothing had been read ahead.
        Pending p;
        p.row = nextRow_;
        try {
            if (source_.atEnd()) {
                sourceDone_ = true;
                break;
            }
            p.columns = source_.current();
        } catch (...) {
            p.fetchFailure = std::current_exception();
            pending_.push_back(std::move(p));
            sourceDone_ = true;
            break;
        }
        ++nextRow_;
        if (p.columns.columnFailure && p.columns.typeRead && !isShrunkType(p.columns.type))
            p.columns.columnFailure = nullptr; // passed over by its type: nothing else of it is read
        if (isShrunkType(p.columns.type) && !p.columns.columnFailure) {
            // Only a row that the run handles has its picture read.
            try {
                TMemoryStream stored;
                source_.readPicture(stored);
                p.cost = rowPicturesCost(stored, work);
                p.job = std::make_shared<RowJob>(stored.Bytes(), work);
            } catch (...) {
                // Met when the row's turn comes; nothing is read after it.
                p.readFailure = std::current_exception();
                sourceDone_ = true;
            }
        }
        if (p.job)
            workers_.submit(p.job);
        pendingCost_ += p.cost;
        pending_.push_back(std::move(p));
        if (sourceDone_)
            break;
        try {
            source_.next();
        } catch (...) {
            Pending failed;
            failed.row = nextRow_;
            failed.fetchFailure = std::current_exception();
            pending_.push_back(std::move(failed));
            sourceDone_ = true;
        }
    }
}

// The failure of a column, worded for the person at the desk: the column as
// the site's tables name it, the person of the row, and the cause.
std::exception_ptr Runner::unreadColumn(const RowOutcome& row, const std::string& column,
                                        std::exception_ptr cause) const
{
    std::string person = row.lastName.empty() || row.firstName.empty() ? row.lastName + row.firstName
                                                                       : row.lastName + ", " + row.firstName;
    std::string message = column + " of " + (person.empty() ? "the person" : person) + " (row " +
                          std::to_string(row.row) +
                          " of the listing) cannot be read: " + describeFailure(cause).message;
    return std::make_exception_ptr(EDatabaseError(std::move(message)));
}

RowOutcome Runner::stopped(RowOutcome outcome, StopStage stage, std::exception_ptr failure,
                           const SharedBytes* stored) const
{
    outcome.action = RowAction::Stop;
    outcome.reason = KeepReason::None;
    outcome.stage = stage;
    outcome.failure = failure;
    outcome.message = failureText(describeFailure(failure).message);
    if (stored)
        outcome.bytesKind = byteKind(stored->data(), stored->size());
    return outcome;
}

void Runner::run(RunSink& sink)
{
    const RowWork work = sink.work();
    try {
        openListing();
    } catch (...) {
        // Before the first row: the window shows no row.
        const RowOutcome stop = stopped(RowOutcome{}, StopStage::Listing, std::current_exception(), nullptr);
        sink.decided(stop);
        sink.goesOnAfter(stop);
        return;
    }
    WriteRule rule(source_.severalPictures());
    sink.started(count_);

    RowStages stages;
    stages.storedLoaded = [&](const RowPictures& p) { sink.storedLoaded(p); };
    stages.shrunk = [&](const RowPictures& p) { sink.shrunk(p); };
    // A row that stops the run, handed to the sink, which says whether the
    // run goes on.
    auto goesOnAfterStop = [&](const RowOutcome& row, StopStage stage, std::exception_ptr failure,
                               const SharedBytes* stored) {
        const RowOutcome stop = stopped(row, stage, failure, stored);
        sink.decided(stop);
        return sink.goesOnAfter(stop);
    };

    while (true) {
        readAhead(work);
        if (pending_.empty())
            break;
        Pending row = std::move(pending_.front());
        pending_.pop_front();
        pendingCost_ -= row.cost;

        RowOutcome outcome;
        outcome.row = row.row;
        outcome.windowCount = count_;
        if (row.fetchFailure) {
            goesOnAfterStop(outcome, StopStage::Listing, row.fetchFailure, nullptr);
            return; // no row to go on with
        }
        outcome.imageId = row.columns.imageId;
        outcome.imagesRow = row.columns.imagesRow;
        outcome.firstName = std::move(row.columns.firstName);
        outcome.lastName = std::move(row.columns.lastName);
        outcome.type = std::move(row.columns.type);
        outcome.typeNull = row.columns.typeNull;
        if (row.columns.columnFailure) {
            // A row typed "JPG" moves the bar before its other columns are
            // read; a type that cannot be read leaves it where it was.
            outcome.windowPosition = row.columns.typeRead ? ++position_ : position_;
            if (row.columns.typeRead)
                sink.handling(outcome);
            const std::exception_ptr failure =
                unreadColumn(outcome, row.columns.unreadColumn, row.columns.columnFailure);
            if (!goesOnAfterStop(outcome, StopStage::Columns, failure, nullptr))
                return;
            continue;
        }
        if (!isShrunkType(outcome.type)) {
            sink.decided(outcome);
            if (!sink.wantsMore())
                return;
            continue;
        }

        // The road of a handled row.
        outcome.read = true;
        outcome.windowPosition = ++position_;
        sink.handling(outcome);
        if (row.readFailure) {
            if (!goesOnAfterStop(outcome, StopStage::Read, row.readFailure, nullptr))
                return;
            continue;
        }
        std::unique_ptr<RowPictures> pictures;
        try {
            TakenRow taken = workers_.take(row.job);
            if (taken.pictures) {
                pictures = std::move(taken.pictures);
                outcome.workSeconds = taken.seconds;
                sink.storedLoaded(*pictures);
                sink.shrunk(*pictures);
            } else {
                // Made here, the stages shown as they come; the failure of
                // a worker's try is met again at its own stage.
                pictures = std::make_unique<RowPictures>();
                pictures->stored.WriteShared(row.job->stored());
                const double start = threadSeconds();
                makeRowPictures(*pictures, RowWork{work.images, false}, &stages);
                outcome.workSeconds = threadSeconds() - start;
            }
        } catch (...) {
            pictures.reset();
            outcome.facts.storedBytes = static_cast<std::int64_t>(row.job->stored().size());
            if (!goesOnAfterStop(outcome, StopStage::Picture, std::current_exception(), &row.job->stored()))
                return;
            continue;
        }
        outcome.facts = pictures->facts;
        outcome.reencoded = true;
        const RowDecision decision = rule.decide(outcome.imageId, outcome.facts);
        outcome.action = decision.action;
        outcome.reason = decision.reason;
        if (outcome.action == RowAction::Write) {
            try {
                pictures->shrunk.SetPosition(0);
                sink.write(outcome, pictures->shrunk);
            } catch (...) {
                pictures.reset();
                if (!goesOnAfterStop(outcome, StopStage::Write, std::current_exception(), &row.job->stored()))
                    return;
                continue;
            }
        }
        pictures.reset();
        sink.decided(outcome);
        sink.between(outcome);
        if (!sink.wantsMore())
            return;
    }
    sink.ended();
}

} // namespace dwindle
