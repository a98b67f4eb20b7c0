#pragma once
// The application's default handler: the one place where a failure that
// escapes a command, a paint or any other dispatched message is shown.
// Everything that Qt calls into is wrapped by showingFailures (or reaches
// TApplication::notify), so no exception ever unwinds through Qt's frames.

#include "core/FailureText.h"

#include <exception>
#include <string>
#include <utility>

namespace dwindle {

// Shows the failure in a modal box (caption the application title, critical
// icon, one OK) and returns when the user has closed it. EAbort shows nothing.
// A mouse grab is released first. Never throws.
void handleException(std::exception_ptr failure) noexcept;

// Hands the failure to the default handler once the current event has been
// dispatched: for failures met while painting, where no modal box may open.
void postException(std::exception_ptr failure) noexcept;

// Runs f; a failure goes to the default handler and does not leave the call
// (the handlers of the window, the delivery of termination requests).
template <class F>
void showingFailures(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        handleException(std::current_exception());
    }
}

} // namespace dwindle
