// The client library, the connection and the failure messages, against the
// real server on 127.0.0.1.

#include "core/Exceptions.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"
#include "db/PictureStore.h"
#include "db/internal/FbClient.h"
#include "tools/DatabaseAdmin.h"
#include "tools/TestDatabase.h"
#include "tools/TestServer.h"

#include <gtest/gtest.h>

#include <optional>

namespace dwindle {
namespace {

using tools::TestDatabase;

// Runs f and returns the exception it throws, failing the test when it
// throws none or one of another class.
template <typename E, typename F>
E expectThrow(F&& f)
{
    // E is caught before std::exception, so the expected class (or a subclass of it) is returned
    // for the caller to inspect, and any other class is recorded and rethrown.
    try {
        f();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception: " << e.what();
        // Rethrowing ends the test body at this point, because there is no E to hand back.
        throw;
    }
    ADD_FAILURE() << "no exception";
    // The function must still leave without a value: a logic_error stops the calling test after
    // the failure has been recorded.
    throw std::logic_error("no exception");
}

TEST(ClientLibrary, MissingLibraryNamesTheFileLookedFor)
{
    // Building a TIBDatabase with a library path loads that library at once, so the exception
    // comes from the constructor itself.
    const auto e = expectThrow<EIBClientError>([] { TIBDatabase db("dbPaxtor", "libfbclient-missing.so.2"); });
    EXPECT_STREQ(e.className(), "EIBClientError");
    EXPECT_EQ(e.message(), "InterBase library libfbclient-missing.so.2 not found in the path. "
                           "Please install InterBase to use this functionality");
}

TEST(ClientLibrary, LibraryWithoutTheEntryPointsIsAnOsError)
{
    // A real library that loads but offers none of the client's calls.
    const auto e = expectThrow<EOSError>([] { TIBDatabase db("dbPaxtor", "libz.so.1"); });
    // The library loads but lacks the client's entry points, so the error code is ENOSYS rather
    // than a not-found error.
    EXPECT_EQ(e.errorCode(), ENOSYS);
    // With ENOSYS at 38 on Linux, the message starts "System Error.  Code: 38." followed by CR LF.
    // Only that prefix and the name of a missing call (isc_attach_database) are checked, not the
    // full text.
    const std::string prefix = "System Error.  Code: " + std::to_string(ENOSYS) + ".\r\n";
    EXPECT_EQ(e.message().substr(0, prefix.size()), prefix);
    EXPECT_NE(e.message().find("isc_attach_database"), std::string::npos) << e.message();
}

TEST(ClientLibrary, LoadedOnceAndKept)
{
    // Both calls must return the same object, even with a TIBDatabase constructed in between, so
    // the library is loaded once per process and kept.
    const FbClient& first = loadFbClient(defaultClientLibrary());
    TIBDatabase db;
    const FbClient& second = loadFbClient(defaultClientLibrary());
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(defaultClientLibrary(), "libfbclient.so.2");
}

class Connection : public ::testing::Test {
protected:
    // One TestDatabase serves every test of the suite: it is created before the first test and
    // deleted after the last. AttachFailures inherits these hooks and the same static pointer.
    static void SetUpTestSuite() { hr = new TestDatabase(); }
    static void TearDownTestSuite()
    {
        delete hr;
        hr = nullptr;
    }

    // The connection is closed first because SetDatabaseName and SetParams throw while it is open
    // (see OpenConnectionKeepsItsNameAndParameters). A second close of an already closed
    // connection does nothing.
    static void connect(TIBDatabase& db, const std::string& name, std::vector<std::string> params = credentialParams())
    {
        db.SetConnected(false);
        db.SetDatabaseName(name);
        db.SetParams(params);
        db.SetConnected(true);
    }

    static TestDatabase* hr;
};
TestDatabase* Connection::hr = nullptr;

TEST_F(Connection, ConnectsWithTheProgramsCredentialsInDialect3)
{
    TIBDatabase db;
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.SQLDialect(), 3);
    connect(db, hr->connectionString());
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.SQLDialect(), 3);
    EXPECT_EQ(db.DatabaseName(), hr->connectionString());
    db.SetConnected(false);
    EXPECT_FALSE(db.Connected());
    db.SetConnected(false); // closing a closed connection does nothing
}

TEST_F(Connection, DatabaseOfLowerDialectLowersTheDialect)
{
    // The process id in the file name keeps concurrent test runs from creating the same database
    // file.
    const std::string name = tools::testServer().connectionString(tools::testServer().dataDir + "/dwindle-dialect1-" +
                                                                  std::to_string(getpid()) + ".fdb");
    tools::DatabaseAdmin admin(name);
    admin.create(0, 1);
    // The grant lets the program's user attach and read. admin detaches before the client
    // connects, and drops the file only after db has gone out of scope below.
    admin.execute(std::string("grant select on rdb$database to ") + kUserName);
    admin.detach();
    {
        TIBDatabase db;
        connect(db, name);
        EXPECT_EQ(db.SQLDialect(), 1);
    }
    admin.drop();
}

TEST_F(Connection, OpenConnectionKeepsItsNameAndParameters)
{
    TIBDatabase db;
    connect(db, hr->connectionString());
    // A refused change leaves the open connection's name as it was, which is checked below.
    const auto nameChange = expectThrow<EDatabaseError>([&] { db.SetDatabaseName("other:/x.fdb"); });
    EXPECT_EQ(nameChange.message(), "Cannot perform operation -- DB is currently open");
    const auto paramsChange = expectThrow<EDatabaseError>([&] { db.SetParams({"user_name=SYSDBA"}); });
    EXPECT_EQ(paramsChange.message(), "Cannot perform operation -- DB is currently open");
    EXPECT_EQ(db.DatabaseName(), hr->connectionString());
}

TEST_F(Connection, EmptyNameIsMissing)
{
    TIBDatabase db;
    // An empty name is refused before any attach takes place, with EDatabaseError rather than a
    // server error, and the connection stays closed.
    const auto e = expectThrow<EDatabaseError>([&] { connect(db, ""); });
    EXPECT_EQ(e.message(), "Database name is missing");
    EXPECT_FALSE(db.Connected());
}

struct AttachFailure {
    const char* name;
    std::string databaseName;
    // These are the parameters passed to connect; for WrongPassword they replace the program's
    // credentials.
    std::vector<std::string> params;
    std::vector<std::string> lines; // the client's lines, in order
    long sqlCode;
};

// Only the name is printed, so the test output shows the case's label rather than its fields.
std::ostream& operator<<(std::ostream& os, const AttachFailure& f)
{
    return os << f.name;
}

class AttachFailures : public Connection, public ::testing::WithParamInterface<AttachFailure> {};

// The message is the client's lines joined with CR LF, without the final
// full stop; a full stop inside the text stays.
TEST_P(AttachFailures, ReportTheClientsLines)
{
    const AttachFailure& f = GetParam();
    TIBDatabase db;
    // "<hr>": the test's database; "<server>:" the server of the test.
    std::string name = f.databaseName == "<hr>" ? hr->connectionString() : f.databaseName;
    // rfind(prefix, 0) == 0 is a prefix test. substr(9) drops the nine characters of "<server>:",
    // leaving the path.
    if (name.rfind("<server>:", 0) == 0)
        name = tools::testServer().connectionString(name.substr(9));
    const auto e = expectThrow<EIBInterBaseError>([&] { connect(db, name, f.params); });
    std::string expected;
    // For example, lines {"a", "b", "c"} become "a\r\nb\r\nc"; there is no separator before the
    // first line.
    for (std::size_t i = 0; i < f.lines.size(); ++i)
        expected += (i ? "\r\n" : "") + f.lines[i];
    EXPECT_EQ(e.message(), expected);
    EXPECT_EQ(e.sqlCode(), f.sqlCode);
    EXPECT_NE(e.iboErrorCode(), 0);
    EXPECT_FALSE(db.Connected());
    // A failed attach still keeps the name that was set.
    EXPECT_EQ(db.DatabaseName(), name);
}

// The last argument names each instance after its name field, for example
// ReportTheClientsLines/WrongPath.
INSTANTIATE_TEST_SUITE_P(
    Connection, AttachFailures,
    ::testing::Values(
        AttachFailure{
            "WrongPath",
            "<server>:/var/lib/firebird/3.0/data/no-such-dwindle.fdb",
            credentialParams(),
            {"I/O error during \"open\" operation for file \"/var/lib/firebird/3.0/data/no-such-dwindle.fdb\"",
             "Error while trying to open file", "No such file or directory"},
            -902},
        AttachFailure{"UnknownHost",
                      "nohost.invalid:/data/hr.fdb",
                      credentialParams(),
                      {"Unable to complete network request to host \"nohost.invalid\".",
                       "Failed to locate host machine.",
                       "The specified name was not found in the hosts file or Domain Name Services"},
                      -902},
        AttachFailure{"WrongPassword",
                      "<hr>",
                      {std::string("user_name=") + kUserName, "password=wrong"},
                      {"Your user name and password are not defined. Ask your database administrator to set up a "
                       "Firebird login"},
                      -902}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Connection, FailedConnectLeavesItClosedAndTheNextOneConnects)
{
    TIBDatabase db;
    EXPECT_THROW(connect(db, tools::testServer().connectionString("/var/lib/firebird/3.0/data/no-such-dwindle.fdb")),
                 EIBInterBaseError);
    // ":" is not empty, so it passes the missing-name check and fails at the server instead. The
    // same object then connects normally on the next line.
    EXPECT_THROW(connect(db, ":"), EIBInterBaseError);
    connect(db, hr->connectionString());
    EXPECT_TRUE(db.Connected());
}

TEST_F(Connection, UnknownParameterIsRefused)
{
    TIBDatabase db;
    const auto e = expectThrow<EIBClientError>([&] {
        std::vector<std::string> params = credentialParams();
        // lc_ctype is refused on the client side (EIBClientError) before anything reaches the
        // server.
        params.push_back("lc_ctype=UTF8");
        connect(db, hr->connectionString(), params);
    });
    EXPECT_EQ(e.message(), "DPB Constant (isc_dpb_lc_ctype) is unknown");
    EXPECT_FALSE(db.Connected());
}

TEST_F(Connection, ServerErrorsBecomeTheProgramsExceptions)
{
    TIBDatabase db;
    connect(db, hr->connectionString());
    // The transaction stays attached to db for the queries below; the last line of this test
    // checks that the failures did not end it.
    TIBTransaction tr(db, "trTest");

    // A statement the server cannot compile: several lines, no full stop to drop.
    TIBQuery unknown("qryUnknown", db, {"select * from nosuch"});
    const auto e = expectThrow<EIBInterBaseError>([&] { unknown.Open(); });
    EXPECT_STREQ(e.className(), "EIBInterBaseError");
    EXPECT_EQ(e.message(),
              "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\nNOSUCH\r\nAt line 1, column 15");
    EXPECT_EQ(e.sqlCode(), -204);
    // This is the Firebird status code, separate from the SQL code of -204.
    EXPECT_EQ(e.iboErrorCode(), 335544569); // isc_dsql_error

    // SQL code -551: the program's user may not delete pictures.
    TIBQuery forbidden("qryForbidden", db, {"delete from images"});
    // SQL code -551 produces the role-error subclass rather than plain EIBInterBaseError.
    const auto role = expectThrow<EIBInterBaseRoleError>([&] { forbidden.ExecSQL(); });
    EXPECT_STREQ(role.className(), "EIBInterBaseRoleError");
    // Firebird 4 names the user whose rights it weighed on a line of its own
    // (as its isql shows: "-Effective user is PHOTOKEEPER").
    EXPECT_EQ(role.message(), tools::testServer().version >= 4
                                  ? "no permission for DELETE access to TABLE IMAGES\r\nEffective user is PHOTOKEEPER"
                                  : "no permission for DELETE access to TABLE IMAGES");
    EXPECT_EQ(role.sqlCode(), -551);
    EXPECT_TRUE(tr.Active()); // a failure does not end the transaction
}

// Firebird 4's own failures, whose codes the desk's Firebird 3 client library
// does not know, with a number and a text for argument: the messages read as
// Firebird 4's isql prints them for the same statements.
TEST_F(Connection, LaterServersFailuresReadAsTheirOwnClientWritesThem)
{
    // Below version 4 the server lacks these functions, so the test is skipped rather than failed.
    if (tools::testServer().version < 4)
        GTEST_SKIP() << "BASE64_DECODE and time zones are Firebird 4's, as are these failures";
    TIBDatabase db;
    connect(db, hr->connectionString());
    TIBTransaction tr(db, "trTest");
    const std::pair<const char*, const char*> cases[] = {
        {"select base64_decode('abc') from rdb$database", "Wrong base64 text length 3, should be multiple of 4"},
        {"select cast(cast('2020-01-01 10:00 Foo/Bar' as timestamp with time zone) as varchar(60)) from rdb$database",
         "Invalid time zone region: Foo/Bar"},
    };
    // Each statement gets its own query, built and destroyed within the loop pass.
    for (const auto& [sql, message] : cases) {
        TIBQuery query("qryLater", db, {sql});
        const auto e = expectThrow<EIBInterBaseError>([&] { query.Open(); });
        EXPECT_EQ(e.message(), message) << sql;
    }
}

} // namespace
} // namespace dwindle
