#include "HeldRow.h"

#include "core/Exceptions.h"
#include "db/IBTransaction.h"

#include <ibase.h>

namespace dwindle::check {

bool heldByAnotherConnection(const std::exception_ptr& failure) noexcept
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const EIBError& e) {
        // The first code of the server's answer: "deadlock" before "update
        // conflicts with concurrent update" (Firebird 3 and 4), or "lock
        // conflict on no wait transaction".
        const long code = e.iboErrorCode();
        return code == isc_deadlock || code == isc_update_conflict || code == isc_lock_conflict;
    } catch (...) {
        return false;
    }
}

std::string heldRowMeaning()
{
    return "another connection holds this row (a change not yet saved or cancelled): the window would wait about " +
           std::to_string(kLockTimeoutSeconds) + " s for it, then stop";
}

std::string heldRowAdvice()
{
    return "ask whoever has it open to save or cancel, then check again (the site guide, \"A row that another "
           "user holds\")";
}

} // namespace dwindle::check
