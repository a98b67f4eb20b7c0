// dwindle-restore's observer and writer of the run over the copy: what the
// runner decides for each row of the copy's listing goes to the judge. At a
// write, the runner hands over the re-encoding that Run writes for the copy's
// picture: the judge compares it with IMAGES now. Every other row the run
// leaves as it is.

#include "RestoreSink.h"

#include "Judge.h"
#include "run/RunObserver.h"
#include "run/RunWriter.h"
#include "run/Runner.h"

#include <exception>
#include <optional>

namespace dwindle::restore {

namespace {

class RestoreSink final : public RunObserver, public RunWriter {
public:
    RestoreSink(Judge& judge, const RunProgress& progress) : judge_(judge), progress_(progress) {}

    // The bytes and facts alone: nobody shows the pictures.
    RowWork work() const override { return {}; }
    void started(int count) override { count_ = count; }
    void handling(const RowOutcome&) override { stored_.reset(); }
    // The copy's picture, as the run read it (shared, not copied).
    void storedLoaded(const RowPictures& pictures) override { stored_ = pictures.stored.Bytes(); }

    std::optional<std::string> write(const RowOutcome& row, TMemoryStream& shrunk) override
    {
        judge_.written(row, stored_ ? *stored_ : SharedBytes(), shrunk);
        return std::nullopt;
    }

    void decided(const RowOutcome& outcome) override
    {
        // A stop before the first row, and a stop at a write (the judge's
        // read failed), end the run (runOverCopy raises its failure).
        if (outcome.row == 0 || (outcome.action == RowAction::Stop && outcome.stage == StopStage::Write))
            return;
        // A row whose id could not be read has none: the judge finds no id.
        if (outcome.action != RowAction::Write)
            judge_.left(outcome, stored_ ? &*stored_ : nullptr);
        stored_.reset();
        ++done_;
        if (progress_)
            progress_(done_, count_);
    }

private:
    Judge& judge_;
    const RunProgress& progress_;
    std::optional<SharedBytes> stored_;
    int count_ = 0;
    int done_ = 0;
};

} // namespace

void runOverCopy(RowSource& source, Judge& judge, int workers, const RunProgress& progress)
{
    // A picture that stops the run, or a row whose columns cannot be read:
    // the run wrote nothing there, and the rows after it were as the copy
    // has them (a run that stopped) or went on once it was dealt with. The
    // rest (the listing, a picture's read, the judge's own read) cannot be
    // told: its failure leaves the call.
    RestoreSink sink(judge, progress);
    Runner runner(source, RunnerOptions{workers < 1 ? 1 : workers});
    const RunEnd end = runner.run(sink, sink, RunPolicy{AfterStop::GoOnPastPictures, false});
    if (end.stop && end.stop->failure)
        std::rethrow_exception(end.stop->failure);
}

} // namespace dwindle::restore
