#include "TestServer.h"

#include <cstdlib>
#include <stdexcept>

namespace dwindle::tools {

namespace {

// Where Debian 13's Firebird 4 server runs: the tree of
// scripts/debian13-tree.sh, its files as this machine sees them.
constexpr const char* kDebian13Tree = "/var/cache/dwindle/debian13";

std::string fromEnvironment(const char* name, const std::string& otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : otherwise;
}

TestServer readTestServer()
{
    TestServer server;
    const std::string version = fromEnvironment("DWINDLE_TEST_FIREBIRD", "3");
    if (version == "3") {
        server = {3,
                  "127.0.0.1",
                  "/var/lib/firebird/3.0/data",
                  "/var/lib/firebird/3.0/data",
                  "/etc/firebird/3.0/SYSDBA.password",
                  "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"};
    } else if (version == "4") {
        const std::string tree = fromEnvironment("DEBIAN13_TREE", kDebian13Tree);
        server = {4,
                  "127.0.0.1/3051",
                  "/var/lib/firebird/4.0/data",
                  tree + "/var/lib/firebird/4.0/data",
                  tree + "/etc/firebird/4.0/SYSDBA.password",
                  tree + "/usr/share/doc/firebird4.0-common-doc/examples/employee.sql.gz"};
    } else {
        throw std::invalid_argument("DWINDLE_TEST_FIREBIRD is \"" + version + "\": 3 or 4");
    }
    server.address = fromEnvironment("DWINDLE_TEST_SERVER", server.address);
    server.dataDir = fromEnvironment("DWINDLE_TEST_DATA_DIR", server.dataDir);
    // Set and empty: this process does not see the server's files (the
    // Debian 13 desk's tests, inside the tree, and the host's Firebird 3).
    if (const char* localDataDir = std::getenv("DWINDLE_TEST_LOCAL_DATA_DIR"))
        server.localDataDir = localDataDir;
    server.passwordFile = fromEnvironment("DWINDLE_TEST_SYSDBA_PASSWORD_FILE", server.passwordFile);
    server.exampleScript = fromEnvironment("DWINDLE_TEST_EXAMPLE_SCRIPT", server.exampleScript);
    return server;
}

} // namespace

const TestServer& testServer()
{
    static const TestServer server = readTestServer();
    return server;
}

} // namespace dwindle::tools
