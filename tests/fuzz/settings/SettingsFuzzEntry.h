#pragma once
// One run of the settings reader over arbitrary bytes as paxtor.ini: the two
// values that Connect reads. Each read must return the clear "missing" result
// (the default given) or a value found within one line of the file, at most
// 2047 characters long, the same whatever the letter case of the names asked
// for; it must never raise or crash.

#include <cstddef>
#include <cstdint>

namespace dwindle::test {

void runSettingsOnce(const std::uint8_t* data, std::size_t size);

} // namespace dwindle::test
