// dwindle-restore's pieces that need no server: its arguments, and where
// --from finds the copy.

#include "restore/Options.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dwindle::restore {
namespace {

// One row of the Arguments table: a command line and every field that parseOptions should read
// from it, with apply false when --apply is absent.
struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    std::string settings;
    std::string from;
    std::vector<std::string> ids;
    std::vector<std::string> overwrite;
    bool apply;
};

// GoogleTest prints a failing parameter through PrintTo, so a failure names the case instead of
// dumping its vectors.
void PrintTo(const ArgsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, AreRead)
{
    const ArgsCase& c = GetParam();
    // The second argument is the default settings file: FromAlone and Ids give no --settings and
    // expect "/etc/paxtor.ini" back.
    const Options o = parseOptions(c.args, "/etc/paxtor.ini");
    EXPECT_EQ(o.settingsFile, c.settings);
    EXPECT_EQ(o.from, c.from);
    EXPECT_EQ(o.ids, c.ids);
    EXPECT_EQ(o.overwrite, c.overwrite);
    EXPECT_EQ(o.apply, c.apply);
}

// Both "--name value" and "--name=value" are read, in any order; every --id and --overwrite is
// collected in order as written, so "01" and " 3" stay strings, not numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(
        ArgsCase{"FromAlone", {"--from", "copy.fdb"}, "/etc/paxtor.ini", "copy.fdb", {}, {}, false},
        ArgsCase{
            "Joined", {"--from=h:/c.fdb", "--settings=/tmp/a.ini", "--apply"}, "/tmp/a.ini", "h:/c.fdb", {}, {}, true},
        // Ids as the plan shows them, repeated, blanks and zeros kept.
        ArgsCase{"Ids",
                 {"--id", "01", "--id= 3", "--overwrite", "7", "--from", "c"},
                 "/etc/paxtor.ini",
                 "c",
                 {"01", " 3"},
                 {"7"},
                 false}),
    [](const ::testing::TestParamInfo<ArgsCase>& p) { return std::string(p.param.name); });

class WrongArguments : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WrongArguments, AreRefused)
{
    EXPECT_THROW(parseOptions(GetParam(), "/etc/paxtor.ini"), std::invalid_argument);
}

// Each of these lines must throw std::invalid_argument: an empty line, --apply without --from,
// --from with no value or an empty one after "=", --jobs 0, a trailing --id with nothing after it,
// and --rehearse.
INSTANTIATE_TEST_SUITE_P(Table, WrongArguments,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--apply"},
                                           std::vector<std::string>{"--from"}, std::vector<std::string>{"--from="},
                                           std::vector<std::string>{"--from", "c", "--jobs", "0"},
                                           std::vector<std::string>{"--from", "c", "--id"},
                                           std::vector<std::string>{"--from", "c", "--rehearse"}));

// One --from value and the server and path that copyLocation should split it into.
struct FromCase {
    const char* name;
    std::string from;
    std::string server; // as the copy's location has it
    std::string path;
};

void PrintTo(const FromCase& c, std::ostream* os)
{
    *os << c.name;
}

class CopyLocations : public ::testing::TestWithParam<FromCase> {};

// The live database is on hr-db/3051.
TEST_P(CopyLocations, NameTheServerOrTakeTheLiveOne)
{
    // The live location is the fallback: a value without a server part gets "hr-db/3051", as Path,
    // Alias and ColonInPath expect.
    const DatabaseLocation copy = copyLocation(GetParam().from, DatabaseLocation{"hr-db/3051", "/srv/hr.fdb"});
    EXPECT_EQ(copy.server, GetParam().server);
    EXPECT_EQ(copy.path, GetParam().path);
}

// A colon ahead of any slash ends the server part, brackets keeping IPv6 colons inside it:
// "backup-host/3050:/data/copy.fdb" gives "backup-host/3050" and "/data/copy.fdb", while in
// "data/copy:1.fdb" the colon follows a slash, so the whole value is the path.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyLocations,
    ::testing::Values(FromCase{"Path", "/var/backups/hr-copy.fdb", "hr-db/3051", "/var/backups/hr-copy.fdb"},
                      FromCase{"Alias", "hr_copy", "hr-db/3051", "hr_copy"},
                      FromCase{"Server", "127.0.0.1:/data/copy.fdb", "127.0.0.1", "/data/copy.fdb"},
                      FromCase{"ServerAndPort", "backup-host/3050:/data/copy.fdb", "backup-host/3050",
                               "/data/copy.fdb"},
                      FromCase{"ServerAndAlias", "localhost:hr_copy", "localhost", "hr_copy"},
                      FromCase{"Ipv6", "[::1]/3050:/data/copy.fdb", "[::1]/3050", "/data/copy.fdb"},
                      // A colon after a slash belongs to the path.
                      FromCase{"ColonInPath", "/data/copy:1.fdb", "hr-db/3051", "/data/copy:1.fdb"},
                      FromCase{"RelativeColon", "data/copy:1.fdb", "hr-db/3051", "data/copy:1.fdb"}),
    [](const ::testing::TestParamInfo<FromCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::restore
