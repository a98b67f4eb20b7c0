#pragma once
// One run of the image object over arbitrary bytes: the road of one stored
// picture in the batch run (load, decode, re-encode at 40, save), what a
// picture box shows of the same bytes, the run's plan for a row of them (the
// Exif orientation read from them, the write rule on the decode), and a load
// of the result. Failures of
// the program's own kinds are expected; anything else (a crash, a sanitizer
// report, an escaped foreign exception, a size or pixels against the image
// object's contract, a re-encoding that does not load again) is a finding.

#include <cstddef>
#include <cstdint>

namespace dwindle::test {

void runJpegOnce(const std::uint8_t* data, std::size_t size);

} // namespace dwindle::test
