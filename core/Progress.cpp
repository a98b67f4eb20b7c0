#include "Progress.h"

#include <unistd.h>

namespace dwindle {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(200);
}

Progress::Progress(std::FILE* terminal)
    : out_(terminal != nullptr && isatty(fileno(terminal)) ? terminal : nullptr),
      start_(std::chrono::steady_clock::now()), shown_(start_)
{
}

void Progress::update(int done, int count)
{
    if (out_ == nullptr)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - shown_ < kInterval && done < count)
        return;
    shown_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    std::fprintf(out_, "\r\033[K%d of %d rows, %.0f rows/s", done, count, rate);
    if (rate > 0 && count > done)
        std::fprintf(out_, ", %.0f s left", (count - done) / rate);
    std::fflush(out_);
}

void Progress::finish()
{
    if (out_ != nullptr && drawn_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
    }
}

} // namespace dwindle
