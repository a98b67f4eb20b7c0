#pragma once
// A row that another connection holds: a change to it made there and not yet
// saved or cancelled (an HR form left open). The write trial and the
// rehearsal write in a transaction that waits on no lock, so the server
// answers their write of such a row at once, with its update conflict
// ("deadlock / update conflicts with concurrent update / concurrent
// transaction number is N"); the window's transaction waits for the row up to
// its lock time-out (kLockTimeoutSeconds), then stops there with the same
// words. That is no refusal of the write: once the change is saved or
// cancelled the row can be written (the site guide, "A row that another user
// holds", tells what each does to a run).

#include <exception>
#include <string>

namespace dwindle::check {

// Whether the server's answer to a write is that another connection holds
// the row.
bool heldByAnotherConnection(const std::exception_ptr& failure) noexcept;

// What that means for the run: "another connection holds this row (a change
// not yet saved or cancelled): the window would wait about 15 s for it, then
// stop".
std::string heldRowMeaning();

// What to do about it.
std::string heldRowAdvice();

} // namespace dwindle::check
