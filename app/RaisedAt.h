#pragma once
// Where a failure was raised, for the start-up failure box: the address of the
// code that raised it, not of the place that caught it.

#include <cstdint>
#include <exception>

namespace dwindle {

// The offset, within the program's executable, of the code that raised
// failure: the place where one of the program's failure classes was made.
// For any other exception (one of the C++ library's or of Qt), or when that
// place lies outside the executable, the offset of the caller of this
// function instead; 0 when the system cannot tell either.
std::uintptr_t raisedAtOffsetInModule(std::exception_ptr failure) noexcept;

} // namespace dwindle
