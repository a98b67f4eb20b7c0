#pragma once
// A terminal program's progress on standard error while it works (dwindle-check's
// plan, dwindle-restore's): rows done of all, the rate and the time left, on
// one line rewritten in place at most five times a second. Only when standard
// error is a terminal; nothing otherwise, so that a log file or a pipe gets
// the report alone.

#include <chrono>
#include <cstdio>

namespace dwindle {

class Progress {
public:
    explicit Progress(std::FILE* terminal);
    // Rows done of count.
    void update(int done, int count);
    // Clears the line.
    void finish();

private:
    std::FILE* out_; // null when not a terminal
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point shown_;
    bool drawn_ = false;
};

} // namespace dwindle
