#pragma once
// Picture work that may be called off. While a CancelScope lives on a thread,
// the decodes and encodes of that thread watch its flag at every step that
// libjpeg reports (each row it delivers or takes, each step of taking in a
// picture of several scans), and once the flag is set they end at the next
// step with EAbort. The threads that make rows' pictures ahead of their turn
// work so, so that a run that stops calls off the work in flight at once
// instead of letting it run to its end for nobody.

#include <atomic>

namespace dwindle {

class CancelScope {
public:
    // Does not take ownership of the flag, which must outlive the scope.
    explicit CancelScope(const std::atomic<bool>& calledOff) noexcept;
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// Whether the calling thread's work has been called off.
bool workCalledOff() noexcept;

} // namespace dwindle
