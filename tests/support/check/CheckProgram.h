#pragma once
// The check program as its users run it: a child process of the built
// dwindle-check (or of another terminal program of the project), its
// standard output, standard error and exit status, and its tab-separated
// plan read back. And the mixed database that its suites plan:
// every kind of row that Run treats differently.

#include "tools/TestDatabase.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dwindle::test {

struct CheckResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Changes to the child's environment, which is otherwise this program's: a
// variable set to a value, or removed (nullopt).
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// Runs dwindle-check with these arguments and waits for its end (2 minutes at
// most); standard output and standard error are pipes.
CheckResult runCheckProgram(const std::vector<std::string>& args, const EnvironmentChanges& environment = {});
// The same for another terminal program of the project (dwindle-restore),
// named by its file.
CheckResult runProgram(const std::string& program, const std::vector<std::string>& args,
                       const EnvironmentChanges& environment = {});
// The same with standard error written to a file (read back into err).
CheckResult runCheckProgramIntoFile(const std::vector<std::string>& args);
// The same on a pseudo-terminal, as a person at a shell runs it: standard
// output and standard error both go to the terminal, read back into out as
// the terminal received them.
CheckResult runCheckProgramOnTerminal(const std::vector<std::string>& args);
CheckResult runProgramOnTerminal(const std::string& program, const std::vector<std::string>& args);

// The report's line that begins with start (its head, such as "run now"),
// whole; empty when there is none. And whether text holds part.
std::string lineStarting(const std::string& report, const std::string& start);
bool contains(const std::string& text, const std::string& part);

// One line of the plan, by column name (row, imageid, lastname, ...).
using TsvRow = std::map<std::string, std::string>;

// Parses the plan: the header must be the documented one and every line must
// have as many fields; a fault fails the calling test (ADD_FAILURE) and ends
// the parse.
std::vector<TsvRow> parseTsv(const std::string& text);
// The same for a file of these columns (dwindle-restore's).
std::vector<TsvRow> parseTsv(const std::string& text, const std::vector<std::string>& columns);

// A row of the mixed database, in the run's (name) order.
struct MixedRow {
    std::string lastName;
    std::string firstName;
    std::string type;
    Bytes bytes;
};

// Writes the rows into db with IMAGEID and EMPLOYEEID 1, 2, ... in this order;
// names in UTF-8 (the database's names are UTF8). Every kind of row: written
// back, kept under the limit, kept over it for a larger re-encoding, a
// non-ASCII name, a PNG and an upload that lost its first bytes typed "JPG",
// a blank-padded "JPG " and another type, and a picture after the stop.
std::vector<MixedRow> addMixedRows(tools::TestDatabase& db);

// Three persons with IMAGEID and EMPLOYEEID 1, 2, 3: Adams's picture under the
// limit (kept), Brown's and Clark's over it with smaller re-encodings
// (written), in this order.
void addThreePersons(tools::TestDatabase& db);

} // namespace dwindle::test
