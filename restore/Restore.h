#pragma once
// The restore program as a whole: reads the settings, connects to the live
// database as the window does and to the copy from before the run, judges
// every picture id along the run's road over the copy, writes the report
// (and the decisions as tab-separated values when asked), and with --apply
// puts the originals back in one transaction. Returns the exit status.

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace dwindle::restore {

inline constexpr int kExitClean = 0;     // every picture as in the copy, or restored (restorable without --apply)
inline constexpr int kExitLeftAlone = 1; // some pictures are left alone
inline constexpr int kExitCannot = 2;    // nothing restored: settings, connections, the copy, a write, or arguments

// args: the arguments after the program's name. out: standard output, err:
// standard error (a terminal there shows progress).
int runRestore(const std::vector<std::string>& args, const std::string& defaultSettings, std::ostream& out,
               std::ostream& err, std::FILE* progressTerminal);

} // namespace dwindle::restore
