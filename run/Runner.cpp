#include "Runner.h"

#include "RunObserver.h"
#include "RunWriter.h"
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

int rowsReadAhead(int workers) noexcept
{
    return workers <= 0 ? 1 : 2 * workers + 2;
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
    const auto rowsAhead = static_cast<std::size_t>(rowsReadAhead(workers_.threads()));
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
    outcome.message = failure ? failureText(describeFailure(failure).message) : std::string();
    if (stored)
        outcome.bytesKind = byteKind(stored->data(), stored->size());
    return outcome;
}

void Runner::callOffWorkInFlight() noexcept
{
    // The rows read ahead stay, to be made at their turn by the calling
    // thread if an outer run goes on with them; their work stops now.
    for (const Pending& p : pending_)
        if (p.job)
            workers_.drop(p.job);
    workers_.waitIdle();
}

RunEnd Runner::run(RunObserver& observer, RunWriter& writer, RunPolicy policy)
{
    struct CallOff {
        Runner& runner;
        ~CallOff() { runner.callOffWorkInFlight(); }
    } callOff{*this};

    const RowWork work = observer.work();
    try {
        openListing();
    } catch (...) {
        // Before the first row: the window shows no row.
        const RowOutcome stop = stopped(RowOutcome{}, StopStage::Listing, std::current_exception(), nullptr);
        observer.decided(stop);
        return RunEnd{RunEnd::How::Stopped, stop};
    }
    observer.started(count_);

    WriteRule rule;
    while (true) {
        readAhead(work);
        if (pending_.empty())
            return RunEnd{RunEnd::How::Listed, std::nullopt};
        Pending row = std::move(pending_.front());
        pending_.pop_front();
        pendingCost_ -= row.cost;

        const RowOutcome outcome = road(row, observer, writer, rule, work);
        observer.decided(outcome);
        if (outcome.action == RowAction::Stop) {
            // After a failure of the listing or of a picture's read there
            // is no next row to go on with.
            const bool noNextRow = outcome.stage == StopStage::Listing || outcome.stage == StopStage::Read;
            const bool pastPicture = outcome.stage == StopStage::Picture || outcome.stage == StopStage::Columns;
            const bool goesOn =
                policy.afterStop == AfterStop::GoOn || (policy.afterStop == AfterStop::GoOnPastPictures && pastPicture);
            if (!goesOn || noNextRow)
                return RunEnd{RunEnd::How::Stopped, outcome};
        } else if (outcome.handled()) {
            observer.between(outcome);
        }
        if (policy.endAfterFirstWrite && outcome.attemptsWrite())
            return RunEnd{RunEnd::How::FirstWrite, std::nullopt};
    }
}

// The road of one row to its outcome: its columns, the pass rule, the stored
// picture loaded and re-encoded (made ahead by a worker, or here with the
// stages shown as they come), the write rule and the write.
RowOutcome Runner::road(Pending& row, RunObserver& observer, RunWriter& writer, WriteRule& rule, const RowWork& work)
{
    RowOutcome outcome;
    outcome.row = row.row;
    outcome.windowCount = count_;
    if (row.fetchFailure) {
        outcome.windowPosition = position_;
        return stopped(outcome, StopStage::Listing, row.fetchFailure, nullptr);
    }
    outcome.imageId = row.columns.imageId;
    outcome.imagesRow = row.columns.imagesRow;
    outcome.pictureNull = row.columns.pictureNull;
    outcome.firstName = std::move(row.columns.firstName);
    outcome.lastName = std::move(row.columns.lastName);
    outcome.type = std::move(row.columns.type);
    outcome.typeNull = row.columns.typeNull;
    if (row.columns.columnFailure) {
        // A row typed "JPG" moves the bar before its other columns are read;
        // a type that cannot be read leaves it where it was.
        outcome.windowPosition = row.columns.typeRead ? ++position_ : position_;
        if (row.columns.typeRead)
            observer.handling(outcome);
        return stopped(outcome, StopStage::Columns,
                       unreadColumn(outcome, row.columns.unreadColumn, row.columns.columnFailure), nullptr);
    }
    if (!isShrunkType(outcome.type))
        return outcome;

    outcome.read = true;
    outcome.windowPosition = ++position_;
    observer.handling(outcome);
    if (row.readFailure)
        return stopped(outcome, StopStage::Read, row.readFailure, nullptr);

    std::unique_ptr<RowPictures> pictures;
    try {
        TakenRow taken = workers_.take(row.job);
        if (taken.pictures) {
            pictures = std::move(taken.pictures);
            outcome.workSeconds = taken.seconds;
            observer.storedLoaded(*pictures);
            observer.shrunk(*pictures);
        } else {
            // Made here, the stages shown as they come; the failure of a
            // worker's try is met again at its own stage.
            pictures = std::make_unique<RowPictures>();
            pictures->stored.WriteShared(row.job->stored());
            RowStages stages;
            stages.storedLoaded = [&](const RowPictures& p) { observer.storedLoaded(p); };
            stages.shrunk = [&](const RowPictures& p) { observer.shrunk(p); };
            const double start = threadSeconds();
            makeRowPictures(*pictures, RowWork{work.images, false}, &stages);
            outcome.workSeconds = threadSeconds() - start;
        }
    } catch (...) {
        outcome.facts.storedBytes = static_cast<std::int64_t>(row.job->stored().size());
        return stopped(outcome, StopStage::Picture, std::current_exception(), &row.job->stored());
    }
    outcome.facts = pictures->facts;
    outcome.reencoded = true;
    const RowDecision decision =
        rule.decide(outcome.imageId, source_.idFacts(outcome.imageId), outcome.facts, outcome.row);
    outcome.action = decision.action;
    outcome.reason = decision.reason;
    outcome.sharesRow = decision.sharesRow;
    if (outcome.action != RowAction::Write)
        return outcome;
    try {
        pictures->shrunk.SetPosition(0);
        if (std::optional<std::string> refusal = writer.write(outcome, pictures->shrunk)) {
            RowOutcome stop = stopped(outcome, StopStage::Write, nullptr, &row.job->stored());
            stop.message = std::move(*refusal);
            return stop;
        }
    } catch (...) {
        return stopped(outcome, StopStage::Write, std::current_exception(), &row.job->stored());
    }
    return outcome;
}

} // namespace dwindle
