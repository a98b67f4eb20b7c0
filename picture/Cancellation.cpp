#include "Cancellation.h"

namespace dwindle {

namespace {
// The flag of the innermost scope on this thread; null outside every scope.
thread_local const std::atomic<bool>* tCalledOff = nullptr;
} // namespace

CancelScope::CancelScope(const std::atomic<bool>& calledOff) noexcept : previous_(tCalledOff)
{
    tCalledOff = &calledOff;
}

CancelScope::~CancelScope()
{
    tCalledOff = previous_;
}

bool workCalledOff() noexcept
{
    return tCalledOff != nullptr && tCalledOff->load(std::memory_order_relaxed);
}

} // namespace dwindle
