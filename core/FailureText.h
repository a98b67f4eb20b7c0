#pragma once
// What a failure says to the person at the desk: the message of a caught
// exception and the text of the failure box that shows it. The window's
// default handler and the terminal check program both word failures this way,
// so a row that stops a run reads the same in both.

#include <exception>
#include <string>
#include <string_view>

namespace dwindle {

// A caught exception: its class name ("EIBClientError"), its message and
// whether it is the silent EAbort. std::bad_alloc reads as EOutOfMemory's
// "Out of memory"; an exception of another library gives its what().
struct FailureDescription {
    std::string className;
    std::string message;
    bool silent = false;
};
FailureDescription describeFailure(std::exception_ptr failure) noexcept;

// The text of the failure box: the message with "." appended when the message
// is not empty and its last character's code is above that of "." (after a
// letter, a digit, "?" or ":"; not after ".", "!", ")", a blank, a quotation
// mark or a line break). The message is UTF-8: a last byte of a character
// beyond ASCII is above "." as the character's code is.
std::string failureText(std::string_view message);

} // namespace dwindle
