#pragma once
// Run's first write put to the server before the run. Two ways:
// - updateRefusal, in the check's read-only transaction: the update for a
//   picture id that no row of IMAGES has. Before it looks for rows, the
//   server checks every right that the update needs, those of the triggers
//   that it would fire included; finding no row, it changes nothing and no
//   trigger runs. What a trigger does when it runs (an exception it raises,
//   a row it waits for) is not proved.
// - tryFirstWrite (--try-write): in a second transaction of its own that
//   waits on no lock, the first row that Run would write is read and
//   re-encoded along the run's road and written exactly as Run writes it,
//   triggers and all; then the transaction is rolled back. The row is held
//   for that moment; what a rollback cannot undo (a sequence that a trigger
//   advances) stays advanced.

#include "ListingPlan.h"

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

struct TrialWrite {
    const PlannedRow* row = nullptr;    // the row written; null when Run writes no row
    std::optional<std::string> failure; // the failure box's text, when the write failed
};

// Connects a second time (server and path as the settings give them), writes
// the first row of the plan that Run would write, and rolls back. A row that
// another user holds is reported, not waited for. Failures of the connection
// leave the call.
TrialWrite tryFirstWrite(const std::string& server, const std::string& path, const ListingPlan& plan);

} // namespace dwindle::check
