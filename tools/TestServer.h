#pragma once
// The Firebird server that the tests, the benchmarks and the demo's tools talk
// to. Sites run Firebird 3 and 4; the suite runs its real-server tests against
// both: Debian 12's Firebird 3 on 127.0.0.1:3050 (scripts/firebird-start.sh)
// and Debian 13's Firebird 4 on 127.0.0.1:3051, in a Debian 13 tree
// (scripts/firebird4-start.sh). The environment variable DWINDLE_TEST_FIREBIRD
// names the one a process uses, "3" (the default) or "4"; the program itself
// reads no environment. Each of the server's places may be named apart, for a
// process that sees the server's files elsewhere (the Debian 13 desk's tests,
// run inside the tree): DWINDLE_TEST_SERVER, DWINDLE_TEST_DATA_DIR,
// DWINDLE_TEST_LOCAL_DATA_DIR (set and empty where the process cannot see
// them), DWINDLE_TEST_SYSDBA_PASSWORD_FILE and DWINDLE_TEST_EXAMPLE_SCRIPT.

#include "db/DatabaseLocation.h"

#include <string>

namespace dwindle::tools {

struct TestServer {
    int version = 3;          // the server's major version
    std::string address;      // as the settings file's SERVER: "127.0.0.1", "127.0.0.1/3051"
    std::string dataDir;      // the folder where the server makes databases, by the server's own path
    std::string localDataDir; // that folder as this process sees it; empty where it cannot
    std::string passwordFile; // the SYSDBA password file that the server's package wrote, on this machine
    // Firebird's example database script (employee.sql.gz) of the server's
    // version, from Debian's firebirdX.Y-examples, on this machine: Firebird 4
    // refuses Firebird 3's (procedures there SUSPEND without RETURNS).
    std::string exampleScript;

    // "address:path", as the program composes it from its settings.
    std::string connectionString(const std::string& path) const
    {
        return DatabaseLocation{address, path}.connectionString();
    }
};

// The server of this process, read once from the environment.
const TestServer& testServer();

} // namespace dwindle::tools
