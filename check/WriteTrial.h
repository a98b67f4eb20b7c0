#pragma once
// Run's writes put to the server before the run. Three ways:
// - updateRefusal, in the check's read-only transaction: the update for a
//   picture id that no row of IMAGES has. Before it looks for rows, the
//   server checks every right that the update needs, those of the triggers
//   that it would fire included; finding no row, it changes nothing and no
//   trigger runs. What a trigger does when it runs (an exception it raises,
//   a row it waits for) is not proved.
// - tryFirstWrite (--try-write): the run, on a second connection whose
//   transaction waits on no lock, up to its first write, which is made
//   exactly as Run makes it, triggers and all; then the transaction is
//   rolled back.
// - rehearse (--rehearse): the whole run so, every write made and read back
//   in the same transaction, then rolled back: the plan is then the run as
//   the server answered it, row by row.
// The rows written are held until the rollback; what a rollback cannot undo
// (a sequence that a trigger advances) stays advanced, and the space that the
// rolled-back pictures took stays in the database file, which a sweep does
// not give back: a backup and restore does.

#include "ListingPlan.h"
#include "db/DatabaseLocation.h"

#include <optional>
#include <string>

namespace dwindle {
class PictureStore;
}

namespace dwindle::check {

// The failure box's text of the refusal ("no permission for UPDATE access to
// TABLE IMAGES.", "cannot update read-only view IMAGES."), or nothing when
// the server lets the user update IMAGES. Other failures leave the call.
std::optional<std::string> updateRefusal(PictureStore& store);

// The first write's outcome: Write when it went through (rolled back), a
// Write stop with the failure box's text when the server refused it; none
// when Run writes no row (or stops before its first write).
struct TrialWrite {
    std::optional<PlannedRow> row;
};

// Connects a second time and runs up to the first write, as described above.
// Failures of the connection or the listing leave the call.
TrialWrite tryFirstWrite(const DatabaseLocation& where, int workers);

// Connects a second time and rehearses the whole run, as described above.
// Failures of the connection leave the call.
ListingPlan rehearse(const DatabaseLocation& where, int workers, const PlanProgress& progress);

} // namespace dwindle::check
