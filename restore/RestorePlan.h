#pragma once
// What dwindle-restore decides for each picture id: a value, judged once
// (Judge.h) and then printed (Report.h) or written (Apply.h). The run's
// re-encoding is deterministic, so a copy of the database from before the
// run tells what the run wrote for each picture: the copy's bytes taken along
// the run's own road (run/Runner.h). Where IMAGES still holds exactly those
// bytes, nobody has touched the row since, and the copy's picture goes back
// without losing anything.

#include "db/ExactValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dwindle::restore {

enum class Decision {
    Restorable,   // IMAGES holds what the run writes for the copy's picture: the copy's picture goes back
    Unchanged,    // IMAGES holds the copy's picture
    ChangedSince, // anything else: a later upload, another tool's write, a picture the copy does not have
    NotById,      // several IMAGES rows under the id: the update by IMAGEID would write one picture over each
    NoSuchId,     // named with --id or --overwrite, and neither database has a picture under it
};

// How the plan and its file name a decision: "restorable", "unchanged",
// "changed since", "not restorable by id", "no such id".
const char* decisionName(Decision decision) noexcept;

// Why an id is changed since or not restorable by id. Where several hold, the
// first in this order is given.
enum class Why {
    None,
    SeveralRows,     // IMAGES holds several rows under the id, in the copy or now
    NotInCopy,       // the copy has no picture under the id: added since
    GoneNow,         // IMAGES has no row under the id any more
    NotRunsBytes,    // the run writes this picture, and IMAGES holds neither the copy's bytes nor the run's
    NotCopysBytes,   // the run leaves this picture as it is, and IMAGES holds other bytes than the copy's
    CopyPictureNull, // the copy's row holds no picture (NULL): nothing to overwrite with (--overwrite)
};

// The reason as the plan and its file give it, without a full stop.
const char* whyText(Why why) noexcept;

struct IdVerdict {
    PictureId imageId;
    // The first person in the run's order whom the picture shows (in the
    // copy's listing, else IMAGES now); empty when none.
    std::string lastName;
    std::string firstName;

    Decision decision = Decision::Unchanged;
    Why why = Why::None;
    int copyRows = 0; // IMAGES rows under the id in the copy, and now
    int liveRows = 0;
    // The pictures' sizes: the one row's now and in the copy (nothing for a
    // NULL picture, several rows or none), and the run's re-encoding of the
    // copy's where the run writes it.
    std::optional<std::int64_t> liveBytes;
    std::optional<std::int64_t> copyBytes;
    std::optional<std::int64_t> runBytes;

    // Named with --overwrite: written when it is changed since and may be
    // (one row under the id in both, a picture in the copy); otherwise why
    // not, where it is not restorable or unchanged anyway.
    bool overwriteAsked = false;
    bool overwrite = false;
    Why overwriteRefused = Why::None;

    // --apply writes the copy's picture over this id's.
    bool writes() const noexcept { return decision == Decision::Restorable || overwrite; }
    // Left as it is, and not as the copy has it.
    bool leftAlone() const noexcept
    {
        return !writes() && decision != Decision::Restorable && decision != Decision::Unchanged;
    }
};

struct RestorePlan {
    // Every id looked at: those of the copy's listing in the run's order,
    // then the copy's other ids, then those that only IMAGES has now, then
    // the named ids that neither has.
    std::vector<IdVerdict> ids;
};

// The plan's exit status: 0 when every id is as the copy has it, or is
// written (restorable, or overwritten); 1 when some are left alone.
int exitStatus(const RestorePlan& plan) noexcept;

} // namespace dwindle::restore
