#pragma once
// The server's refusal of the program's login ("Your user name and password
// are not defined. Ask your database administrator to set up a Firebird
// login."), which the window's box shows as the server words it. The check's
// reader is the server's administrator, who is told the three causes the
// server does not tell apart, and what mends each.

#include <exception>
#include <string>

namespace dwindle::check {

// The lines to add under the server's own message where failure is that
// refusal; empty for any other failure. user: the program's user as the
// server names it; database: "server:path", as the settings compose it.
std::string loginRefusalAdvice(const std::exception_ptr& failure, const std::string& user, const std::string& database);

} // namespace dwindle::check
