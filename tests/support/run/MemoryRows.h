#pragma once
// The runner without a database: rows held in memory as a run's source, and a
// sink that records every outcome, as a plan does. The road, the rules and
// the worker threads are the runner's own.

#include "core/Bytes.h"
#include "run/RowSource.h"
#include "run/RunObserver.h"
#include "run/RunWriter.h"
#include "run/Runner.h"

#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace dwindle {
// How a test's failure shows a picture id.
inline void PrintTo(const ExactValue& value, std::ostream* os)
{
    *os << value.quoted();
}
} // namespace dwindle

namespace dwindle::test {

struct MemoryRow {
    ListedRow columns;
    Bytes picture;
    std::exception_ptr readFailure; // raised by readPicture() for this row
};

// A row typed `type` with these bytes; its picture id, and names "Row N".
MemoryRow memoryRow(std::int32_t imageId, std::string type, Bytes picture);

class MemoryRows final : public RowSource {
public:
    explicit MemoryRows(std::vector<MemoryRow> rows, PictureIds severalPictures = {})
        : rows_(std::move(rows)), severalPictures_(std::move(severalPictures))
    {
    }

    void open() override;
    int count() const override { return static_cast<int>(rows_.size()); }
    IdFacts idFacts(const PictureId& imageId) const override
    {
        IdFacts facts;
        facts.severalPictures = severalPictures_.contains(imageId);
        return facts;
    }
    bool atEnd() const override { return at_ >= rows_.size(); }
    ListedRow current() const override { return rows_.at(at_).columns; }
    void readPicture(TMemoryStream& stream) override;
    void next() override;

    int opened() const noexcept { return opened_; }
    // Rows read so far (their pictures), in order: what a runner read ahead.
    const std::vector<std::size_t>& picturesRead() const noexcept { return picturesRead_; }

private:
    std::vector<MemoryRow> rows_;
    PictureIds severalPictures_;
    std::size_t at_ = 0;
    int opened_ = 0;
    std::vector<std::size_t> picturesRead_;
};

// Observes and writes: records each outcome and the bytes of every write,
// and goes on after every stop, as a plan does, unless its policy says
// otherwise.
class RecordingSink : public RunObserver, public RunWriter {
public:
    RowWork work() const override { return work_; }
    std::optional<std::string> write(const RowOutcome& row, TMemoryStream& shrunk) override;
    void decided(const RowOutcome& outcome) override { outcomes.push_back(outcome); }

    // A run of the runner with this sink as its observer and writer.
    RunEnd runOn(Runner& runner)
    {
        end = runner.run(*this, *this, policy);
        reachedEnd = end.how == RunEnd::How::Listed;
        return end;
    }
    RunEnd runOn(Runner&& runner) { return runOn(runner); }

    std::vector<RowOutcome> outcomes;
    std::vector<std::pair<PictureId, Bytes>> writes;
    RunPolicy policy{AfterStop::GoOn};
    RunEnd end;
    bool reachedEnd = false;
    RowWork work_{};
};

} // namespace dwindle::test
