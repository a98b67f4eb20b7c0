#include "RaisedAt.h"

#include <dlfcn.h>

#include <cxxabi.h>
#include <typeinfo>

namespace {

// The address of the last call to __cxa_throw on this thread, within the
// function that raised the failure: one byte before the call's return
// address, since a throw never returns and the instruction after it may
// belong to other code.
thread_local const char* lastRaise = nullptr;

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

} // namespace

// Every throw of the program calls the C++ runtime's __cxa_throw; the
// executable's own definition comes first, notes where it was called from and
// hands over to the runtime's (or to a sanitizer's, which then does).
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*))
{
    lastRaise = static_cast<const char*>(__builtin_return_address(0)) - 1;
    static const auto next = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    next(object, type, destroy);
    __builtin_unreachable();
}

namespace dwindle {

namespace {

// The executable's load address, or null.
const void* executableBase() noexcept
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&RaisedAtOffsetInModule), &info) == 0)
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

} // namespace

__attribute__((noinline)) std::uintptr_t RaisedAtOffsetInModule() noexcept
{
    if (const std::uintptr_t raised = offsetInExecutable(lastRaise))
        return raised;
    return offsetInExecutable(__builtin_return_address(0));
}

} // namespace dwindle
