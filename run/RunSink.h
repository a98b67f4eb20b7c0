#pragma once
// What receives a run's rows (Runner.h): the window shows each stage and
// writes through UpdateImage; dwindle-check's plan records the outcomes; its
// write trial and rehearsal write in a transaction that they roll back; the
// benchmarks time. A sink only receives: the runner alone decides, in the
// listing's order, what each row's outcome is.

#include "RowOutcome.h"
#include "RowPictures.h"
#include "db/ExactValue.h"

#include <cstdint>

namespace dwindle {

class TMemoryStream;

class RunSink {
public:
    virtual ~RunSink() = default;

    // What the sink keeps of each row's pictures.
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
    // The re-encoding replaces the stored picture of the row's picture id
    // (row.imageId, as the listing read it): shrunk holds it, at its first
    // byte. A failure is the row's stop.
    virtual void write(const RowOutcome& /*row*/, TMemoryStream& /*shrunk*/) {}
    // The row's outcome, every row's, decided; a stop too.
    virtual void decided(const RowOutcome& /*outcome*/) {}
    // After a handled row that did not stop the run: the window processes
    // its pending messages here (a click on Run starts a nested run).
    virtual void between(const RowOutcome& /*outcome*/) {}
    // A row stopped the run: whether the run goes on with the next row, as a
    // plan does to tell every row; the window's run ends here (its sink
    // raises the failure for the window to show). After a stop at the
    // listing or at reading a picture there is no next row to go on with.
    virtual bool goesOnAfter(const RowOutcome& /*stop*/) { return false; }
    // Whether the run goes on after a row that did not stop it (a write
    // trial ends after its write).
    virtual bool wantsMore() const { return true; }
    // The listing's end was reached.
    virtual void ended() {}
};

} // namespace dwindle
