#pragma once
// The check program as a whole: reads the settings, connects as the window
// does, plans the run in one read-only transaction, and writes the report
// (and the plan as tab-separated values when asked). Returns the exit status.

#include <ostream>
#include <string>
#include <vector>

namespace dwindle::check {

inline constexpr int kExitClean = 0;       // the run goes to the end and the rights are enough
inline constexpr int kExitWouldStop = 1;   // the run would stop (a picture, a right, a trigger), or a right is missing,
                                           // or the write trial or rehearsal made no write: a trigger leaves traces
inline constexpr int kExitCannotCheck = 2; // settings, connection, tables or arguments

// args: the arguments after the program's name. out: standard output, err:
// standard error (a terminal there shows progress).
int runCheck(const std::vector<std::string>& args, const std::string& defaultSettings, std::ostream& out,
             std::ostream& err, std::FILE* progressTerminal);

} // namespace dwindle::check
