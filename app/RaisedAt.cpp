/*
 * Turns an address into an offset from the executable's load base through dladdr. The base is
 * found from the module holding raisedAtOffsetInModule itself. An address in any other module
 * gives 0, and the caller then falls back to its own return address.
 */
#include "RaisedAt.h"

#include "core/Exceptions.h"

#include <dlfcn.h>

namespace dwindle {

namespace {

// The executable's load address, or null.
const void* executableBase() noexcept
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&raisedAtOffsetInModule), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

std::uintptr_t offsetInExecutable(const void* address) noexcept
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr ||
        info.dli_fbase != executableBase())
        return 0;
    return reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

// Where the program's own failure was made; null for any other exception.
const void* raisedAt(std::exception_ptr failure) noexcept
{
    if (!failure)
        return nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        // Only the program's Exception class records where it was made.
        return e.raisedAt();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// noinline makes __builtin_return_address(0) the return point into the real caller, not into a
// frame it was inlined into.
__attribute__((noinline)) std::uintptr_t raisedAtOffsetInModule(std::exception_ptr failure) noexcept
{
    if (const std::uintptr_t raised = offsetInExecutable(raisedAt(failure)))
        return raised;
    return offsetInExecutable(__builtin_return_address(0));
}

} // namespace dwindle
