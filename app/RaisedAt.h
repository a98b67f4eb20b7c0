#pragma once
// Where a failure was raised, for the start-up failure box: the address of the
// code that threw it, not of the place that caught it.

#include <cstdint>

namespace dwindle {

// The offset, within the program's executable, of the code that raised the
// failure most recently thrown on this thread (rethrowing does not count).
// When that code lies outside the executable (in a system library), the
// offset of the caller of this function instead; 0 when the system cannot
// tell either.
std::uintptr_t RaisedAtOffsetInModule() noexcept;

} // namespace dwindle
