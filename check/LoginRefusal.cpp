/*
 * Spots the server's login refusal among failures and builds the administrator's advice for it.
 * loginRefused unwraps the exception and compares the server's error code. loginRefusalAdvice
 * returns empty text for any other failure, so a caller can always append its result.
 */
#include "LoginRefusal.h"

#include "core/Exceptions.h"

#include <ibase.h>

namespace dwindle::check {

namespace {

bool loginRefused(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        // Rethrowing is how the type inside an exception_ptr is examined. Any failure that is not
        // an EIBError counts as no refusal.
        std::rethrow_exception(failure);
    } catch (const EIBError& e) {
        return e.iboErrorCode() == isc_login;
    } catch (...) {
        return false;
    }
}

} // namespace

std::string loginRefusalAdvice(const std::exception_ptr& failure, const std::string& user, const std::string& database)
{
    if (!loginRefused(failure))
        return {};
    // The user and database are pasted in unquoted, so the commands shown are ready to copy only
    // where those names need no shell quoting.
    std::string text = "The server refuses " + user + "'s login, and does not say which of three causes it is:\n";
    text += "  - " + user + " is missing on this server (a user belongs to the server: each server needs it once);\n";
    text += "  - it has another password than the program's (someone changed it);\n";
    text += "  - it is inactive.\n";
    text += "As SYSDBA, the site's SQL file makes the user where it is missing and gives it the program's password\n";
    text += "again (an inactive user stays inactive):\n";
    text +=
        "  isql-fb -q -user SYSDBA -password \"$PW\" -i /usr/share/dwindle/photokeeper-create.sql " + database + "\n";
    text += "and this makes an inactive user active:\n";
    text += "  echo \"alter user " + user + " active; commit;\" | isql-fb -q -user SYSDBA -password \"$PW\" " +
            database + "\n";
    text += "(the site guide, \"The program's user\")\n";
    return text;
}

} // namespace dwindle::check
