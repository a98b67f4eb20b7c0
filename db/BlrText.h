#pragma once
// The compiled form of a trigger, procedure or function (its BLR, which the
// server keeps beside the source in RDB$TRIGGER_BLR, RDB$PROCEDURE_BLR and
// RDB$FUNCTION_BLR and runs; a source may be stripped from the records, the
// BLR never is) as the client library prints it: one line per element, each
// element's operands on the lines below it, three blanks deeper, as
// Firebird's own tools show it ("blr_assignment," then its value and its
// target). The client's own printer knows every verb of its version, so
// nothing here has to.

#include <optional>
#include <string>
#include <vector>

namespace dwindle {

// The printout of blr, by the client library of that file name; nullopt where
// the library cannot read it (a verb newer than the library, bytes that are
// no BLR) or lacks the printer. Failures to load the library leave the call.
std::optional<std::vector<std::string>> printBlr(const std::string& clientLibrary, const std::string& blr);

} // namespace dwindle
