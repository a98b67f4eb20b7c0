#pragma once
// A picture's bytes held in one vector: what the tools make and store, and
// what the tests and benchmarks compare.

#include <cstdint>
#include <vector>

namespace dwindle {

using Bytes = std::vector<std::uint8_t>;

} // namespace dwindle
