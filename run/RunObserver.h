#pragma once
// What watches a run (Runner.h): the window shows each stage of a row and
// processes its messages between rows; dwindle-check's plan records the
// outcomes; the benchmarks time. An observer only receives: the runner
// alone decides, in the listing's order, what each row's outcome is, and the
// writer (RunWriter.h) alone writes.

#include "RowOutcome.h"
#include "RowPictures.h"

namespace dwindle {

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // What the observer keeps of each row's pictures.
    virtual RowWork work() const { return {}; }
    // The listing is open: the count statement's rows, the bar's maximum.
    virtual void started(int /*count*/) {}
    // A row typed exactly "JPG" is taken up, before its picture is looked at:
    // its numbers and names (outcome's action not decided yet).
    virtual void handling(const RowOutcome& /*row*/) {}
    // The stored picture loaded and measured (pictures.storedImage, and the
    // bytes in pictures.stored), not decoded yet.
    virtual void storedLoaded(const RowPictures& /*pictures*/) {}
    // The re-encoding made and loaded back (pictures.result, pictures.shrunk).
    virtual void shrunk(const RowPictures& /*pictures*/) {}
    // The row's outcome, every row's, decided; a stop too, and a stop before
    // the first row (row 0: the listing did not open).
    virtual void decided(const RowOutcome& /*outcome*/) {}
    // After a handled row that did not stop the run: the window processes
    // its pending messages here (a click on Run starts a nested run).
    virtual void between(const RowOutcome& /*outcome*/) {}
};

} // namespace dwindle
