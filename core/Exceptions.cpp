#include "Exceptions.h"

namespace dwindle {

// Never inlined: its return address must lie in the function that calls it.
// One byte back is the call instruction itself, which belongs to the caller's
// own code even where the caller goes on in inlined code of another function.
__attribute__((noinline)) const void* raisedHere() noexcept
{
    return static_cast<const char*>(__builtin_return_address(0)) - 1;
}

} // namespace dwindle
