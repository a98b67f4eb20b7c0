#include "FailureText.h"

#include "Exceptions.h"

#include <new>

namespace dwindle {

FailureDescription describeFailure(std::exception_ptr failure) noexcept
{
    FailureDescription d;
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const EAbort& e) {
            d = {e.className(), e.message(), true};
        } catch (const Exception& e) {
            d = {e.className(), e.message(), false};
        } catch (const std::bad_alloc&) {
            const EOutOfMemory oom("Out of memory");
            d = {oom.className(), oom.message(), false};
        } catch (const std::exception& e) {
            d = {"Exception", e.what(), false};
        } catch (...) {
            d = {"Exception", "Unknown failure", false};
        }
    } catch (...) {
        // Describing the failure ran out of memory itself; say at least that.
        d.className.clear();
        d.message.clear();
    }
    return d;
}

std::string failureText(std::string_view message)
{
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

} // namespace dwindle
