// Audit triggers that outlive a rollback, as sites write them: one that
// numbers its log rows from a sequence, one that logs in an autonomous
// transaction, one that appends to a table kept in an external file.
// --try-write and --rehearse roll their writes back, which undoes none of
// these: without --leave-traces they write nothing and say why; with it they
// write, and count what they left. What was left is read as SYSDBA on a
// connection of its own (the sequence's value, the logs' rows, the file).

#include "tests/support/check/CheckProgram.h"
#include "tools/TestDatabase.h"
#include "tools/TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace dwindle::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const char* const kSequenceTrigger =
    "create trigger t_seq for images after update as begin "
    "insert into audit_log (id, imageid) values (gen_id(g_audit, 1), new.imageid); end";
const char* const kAutonomousTrigger = "create trigger t_auto for images after update as begin "
                                       "in autonomous transaction do insert into auto_log (imageid) values "
                                       "(new.imageid); end";
const char* const kExternalTrigger = "create trigger t_ext for images after update as begin "
                                     "insert into ext_log (line) values ('written'); end";

// Adams's picture is under the limit (kept), Brown's and Clark's are
// written: two writes, each firing every trigger once.
class LastingTraces : public ::testing::Test {
protected:
    LastingTraces()
    {
        addThreePersons(db);
        for (const char* sql : {"create sequence g_audit", "create table audit_log (id integer, imageid integer)",
                                "create table auto_log (imageid integer)"})
            db.execute(sql);
        db.execute("create table ext_log external file '" + externalFile() + "' (line char(10))");
        db.writeSettings(settings.path());
        for (std::int32_t id = 1; id <= 3; ++id)
            pictures.push_back(db.committedImage(id));
    }
    // The triggers with the rights that the site guide gives them, and the
    // user's rights to read what they leave.
    void addTriggers(bool external)
    {
        for (const char* sql :
             {kSequenceTrigger, "grant insert on audit_log to trigger t_seq",
              "grant usage on sequence g_audit to trigger t_seq", kAutonomousTrigger,
              "grant insert on auto_log to trigger t_auto", "grant usage on sequence g_audit to user photokeeper",
              "grant select on auto_log to user photokeeper"})
            db.execute(sql);
        if (external)
            for (const char* sql : {kExternalTrigger, "grant insert on ext_log to trigger t_ext",
                                    "grant select on ext_log to user photokeeper"})
                db.execute(sql);
    }
    CheckResult check(const std::vector<std::string>& more)
    {
        std::vector<std::string> args = {"--settings", settings.file("paxtor.ini")};
        args.insert(args.end(), more.begin(), more.end());
        return runCheckProgram(args);
    }
    // The external table's file, by the server's path, beside the database.
    std::string externalFile() const { return db.path() + "-log.txt"; }
    // The same as this process sees it; empty where it cannot.
    std::string localExternalFile() const
    {
        const std::string& local = tools::testServer().localDataDir;
        return local.empty() ? std::string() : local + "/" + std::filesystem::path(externalFile()).filename().string();
    }
    // The server's own view: the sequence's value and the autonomous log's rows.
    std::string sequence() const { return db.select("select gen_id(g_audit, 0) as C0 from rdb$database")[0][0]; }
    std::string autonomousRows() const { return db.select("select count(*) as C0 from auto_log")[0][0]; }
    void expectPicturesUnchanged()
    {
        for (std::int32_t id = 1; id <= 3; ++id)
            EXPECT_EQ(db.committedImage(id), pictures[static_cast<std::size_t>(id - 1)]) << "picture " << id;
    }
    // No line written into the external file (a server that allows such
    // files makes it, empty, with the table).
    void expectNoLineInTheFile()
    {
        const std::string file = localExternalFile();
        if (!file.empty() && std::filesystem::exists(file)) {
            EXPECT_EQ(std::filesystem::file_size(file), 0u) << file;
        }
    }

    tools::TestDatabase db;
    tools::TempDir settings;
    std::vector<std::optional<Bytes>> pictures;
};

// ---------------------------------------------------------------- without --leave-traces

struct WithheldCase {
    const char* name;
    const char* option;
    std::string line; // what the option made, under the triggers
};

void PrintTo(const WithheldCase& c, std::ostream* os)
{
    *os << c.name;
}

class TracesWithheld : public LastingTraces, public ::testing::WithParamInterface<WithheldCase> {};

TEST_P(TracesWithheld, NamesEachTraceWritesNothingAndEndsWithOne)
{
    addTriggers(true);
    const CheckResult result = check({GetParam().option});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    for (const std::string& line : {
             std::string("T_AUTO (after update) uses:\n            table AUTO_LOG: PHOTOKEEPER holds SELECT; the "
                         "trigger holds INSERT\n"
                         "            stays after a rollback: what it writes into AUTO_LOG in an autonomous "
                         "transaction\n"),
             // The records name the file whether or not the server lets it be
             // written (firebird.conf's ExternalFileAccess, None by default).
             "          T_EXT (after update) uses:\n            table EXT_LOG: PHOTOKEEPER holds SELECT; the trigger "
             "holds INSERT\n"
             "            stays after a rollback: what it inserts into EXT_LOG, kept in the external file " +
                 externalFile() + "\n",
             std::string("            stays after a rollback: sequence G_AUDIT, which it advances\n"),
             GetParam().line,
         })
        EXPECT_TRUE(contains(result.out, line)) << "missing \"" << line << "\" in\n" << result.out;
    // The plan, made without writing.
    EXPECT_EQ(lineStarting(result.out, "run now"), "run now   passes every row: writes 2, keeps 1, passes over 0");

    expectPicturesUnchanged();
    EXPECT_EQ(sequence(), "0");
    EXPECT_EQ(autonomousRows(), "0");
    expectNoLineInTheFile();
}

INSTANTIATE_TEST_SUITE_P(
    Options, TracesWithheld,
    ::testing::Values(
        WithheldCase{"TryWrite", "--try-write",
                     "          --try-write: nothing written: the triggers T_AUTO, T_EXT, T_SEQ leave what a rollback "
                     "does not undo (above);\n          dwindle-check --try-write --leave-traces writes all the same "
                     "and counts it\n"},
        WithheldCase{"Rehearse", "--rehearse",
                     "          --rehearse: not made: the triggers T_AUTO, T_EXT, T_SEQ leave what a rollback does not "
                     "undo (above);\n          dwindle-check --rehearse --leave-traces writes all the same and counts "
                     "it; the plan below is made without writing\n"}),
    [](const ::testing::TestParamInfo<WithheldCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- with --leave-traces

struct LeftCase {
    const char* name;
    std::vector<std::string> args;
    std::string line;   // what the option made
    const char* writes; // the writes it made, each of which fired the triggers once
};

void PrintTo(const LeftCase& c, std::ostream* os)
{
    *os << c.name;
}

class TracesLeft : public LastingTraces, public ::testing::WithParamInterface<LeftCase> {};

TEST_P(TracesLeft, CountsWhatTheServerShowsAfterwards)
{
    addTriggers(false);
    const LeftCase& c = GetParam();
    const CheckResult result = check(c.args);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string counted = std::string("          ") + c.args.front() +
                                " --leave-traces left, as counted before and after it:\n"
                                "            table AUTO_LOG: rows 0 before, " +
                                c.writes + " after\n            sequence G_AUDIT: 0 before, " + c.writes + " after\n";
    EXPECT_TRUE(contains(result.out, c.line)) << result.out;
    EXPECT_TRUE(contains(result.out, counted)) << "missing \"" << counted << "\" in\n" << result.out;
    EXPECT_EQ(lineStarting(result.out, "run now"), "run now   passes every row: writes 2, keeps 1, passes over 0");

    // The pictures are rolled back; the server shows what the report counted.
    expectPicturesUnchanged();
    EXPECT_EQ(sequence(), c.writes);
    EXPECT_EQ(autonomousRows(), c.writes);
    EXPECT_EQ(db.select("select count(*) as C0 from audit_log"), (Rows{{"0"}})) << "a log that is rolled back";
}

INSTANTIATE_TEST_SUITE_P(
    Options, TracesLeft,
    ::testing::Values(
        LeftCase{"TryWrite",
                 {"--try-write", "--leave-traces"},
                 "          --try-write: the first write goes through (row 2, rolled back)\n",
                 "1"},
        LeftCase{"Rehearse", {"--rehearse", "--leave-traces"}, "triggers  T_AUTO (after update) uses:\n", "2"}),
    [](const ::testing::TestParamInfo<LeftCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- what a trigger reaches

// The trigger itself names no sequence, no autonomous transaction: it
// reaches them through what it calls, or through the trigger of the table
// it writes; or it does what no record shows.
struct ReachedCase {
    const char* name;
    bool firebird4Only; // a UDR module ships with Debian 13's Firebird 4 alone
    std::vector<std::string> statements;
    std::string line;
};

void PrintTo(const ReachedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TracesReached : public LastingTraces, public ::testing::WithParamInterface<ReachedCase> {};

TEST_P(TracesReached, AreNamedUnderTheTriggerAndWithholdTheWrite)
{
    if (GetParam().firebird4Only && tools::testServer().version < 4)
        GTEST_SKIP() << "Debian 12's Firebird 3 ships no UDR module";
    for (const std::string& sql : GetParam().statements)
        db.execute(sql);
    const CheckResult result = check({"--try-write"});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_TRUE(contains(result.out, GetParam().line)) << "missing \"" << GetParam().line << "\" in\n" << result.out;
    EXPECT_TRUE(contains(result.out, "          --try-write: nothing written: the trigger T_CALL leaves what a "
                                     "rollback does not undo (above);\n"))
        << result.out;
    EXPECT_EQ(sequence(), "0");
    EXPECT_EQ(autonomousRows(), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TracesReached,
    ::testing::Values(
        ReachedCase{"AProcedure",
                    false,
                    {"create procedure p_log (imageid integer) as begin insert into audit_log (id, imageid) values "
                     "(gen_id(g_audit, 1), :imageid); end",
                     "grant insert on audit_log to procedure p_log",
                     "grant usage on sequence g_audit to procedure p_log",
                     "create trigger t_call for images after update as begin execute procedure p_log(new.imageid); end",
                     "grant execute on procedure p_log to trigger t_call"},
                    "            stays after a rollback: sequence G_AUDIT, which it advances (through procedure "
                    "P_LOG)\n"},
        ReachedCase{"APackagedProcedure",
                    false,
                    {"create package audit as begin procedure log_change (imageid integer); end",
                     "create package body audit as begin procedure log_change (imageid integer) as begin insert into "
                     "audit_log (id, imageid) values (next value for g_audit, :imageid); end end",
                     "grant insert on audit_log to package audit", "grant usage on sequence g_audit to package audit",
                     "create trigger t_call for images after update as begin "
                     "execute procedure audit.log_change(new.imageid); end",
                     "grant execute on package audit to trigger t_call"},
                    "            stays after a rollback: sequence G_AUDIT, which it advances (through procedure "
                    "AUDIT.LOG_CHANGE)\n"},
        ReachedCase{
            "TheLogsOwnTrigger",
            false,
            {"create trigger log_bi for audit_log before insert as begin new.id = next value for g_audit; end",
             "grant usage on sequence g_audit to trigger log_bi",
             "create trigger t_call for images after update as begin "
             "insert into audit_log (imageid) values (new.imageid); end",
             "grant insert on audit_log to trigger t_call"},
            "            stays after a rollback: sequence G_AUDIT, which it advances (through trigger LOG_BI of "
            "AUDIT_LOG)\n"},
        ReachedCase{"AProcedureCalledAutonomously",
                    false,
                    {"create procedure p_write (imageid integer) as begin insert into auto_log (imageid) values "
                     "(:imageid); end",
                     "grant insert on auto_log to procedure p_write",
                     "create trigger t_call for images after update as begin in autonomous transaction do "
                     "execute procedure p_write(new.imageid); end",
                     "grant execute on procedure p_write to trigger t_call"},
                    "            stays after a rollback: what it writes into AUTO_LOG in an autonomous transaction "
                    "(through procedure P_WRITE)\n"},
        ReachedCase{"AStatementMadeAsItRuns",
                    false,
                    {"create trigger t_call for images after update as begin "
                     "execute statement 'insert into auto_log (imageid) values (' || new.imageid || ')'; end"},
                    "            may stay after a rollback: what its EXECUTE STATEMENT does, which the records do not "
                    "show\n"},
        ReachedCase{"AnExternalFunction",
                    true,
                    {"create function sum_args (n1 integer, n2 integer, n3 integer) returns integer "
                     "external name 'udrcpp_example!sum_args' engine udr",
                     "create trigger t_call for images after update as declare n integer; begin "
                     "n = sum_args(new.imageid, 1, 2); end",
                     "grant execute on function sum_args to trigger t_call"},
                    "            may stay after a rollback: what the external routine SUM_ARGS does, which the records "
                    "do not show\n"}),
    [](const ::testing::TestParamInfo<ReachedCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- an identity column

// A log whose rows number themselves (GENERATED BY DEFAULT AS IDENTITY): the
// insert takes the number from a sequence of the server's making, which no
// rollback gives back either, and which the trigger's own code never names.
TEST_F(LastingTraces, AnIdentityColumnOfTheLogIsASequenceToo)
{
    for (const char* sql : {"create table id_log (id integer generated by default as identity, imageid integer)",
                            "create trigger t_id for images after update as begin "
                            "insert into id_log (imageid) values (new.imageid); end",
                            "grant insert on id_log to trigger t_id"})
        db.execute(sql);
    const std::string sequence = db.select("select trim(rdb$generator_name) as C0 from rdb$relation_fields "
                                           "where rdb$relation_name = 'ID_LOG' and rdb$field_name = 'ID'")
                                     .at(0)
                                     .at(0);
    const auto value = [&] { return db.select("select gen_id(" + sequence + ", 0) as C0 from rdb$database")[0][0]; };
    const std::string before = value();

    const CheckResult withheld = check({"--try-write"});
    EXPECT_EQ(withheld.exitCode, 1) << withheld.out;
    EXPECT_TRUE(contains(withheld.out, "            stays after a rollback: sequence " + sequence +
                                           ", which it advances (through the identity column ID_LOG.ID)\n"))
        << withheld.out;
    EXPECT_TRUE(contains(withheld.out, "          --try-write: nothing written: the trigger T_ID leaves"))
        << withheld.out;
    EXPECT_EQ(value(), before);

    const CheckResult left = check({"--try-write", "--leave-traces"});
    EXPECT_EQ(left.exitCode, 0) << left.out;
    EXPECT_NE(value(), before) << "the insert took no number";
    EXPECT_EQ(db.select("select count(*) as C0 from id_log"), (Rows{{"0"}}));
}

// ---------------------------------------------------------------- the external file

// Whether the server lets a table be kept in an external file is its
// firebird.conf's (ExternalFileAccess, None unless set), which the records do
// not show and only the server's answer tells; asked as SYSDBA by a read.
bool serverAllowsExternalFiles(const tools::TestDatabase& db)
{
    try {
        db.select("select count(*) as C0 from ext_log");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

TEST_F(LastingTraces, AnExternalFileIsWrittenOnlyWhenToldAndAsTheServerAllows)
{
    addTriggers(true);
    db.execute("drop trigger t_seq");
    db.execute("drop trigger t_auto");
    const bool allowed = serverAllowsExternalFiles(db);

    const CheckResult withheld = check({"--try-write"});
    EXPECT_EQ(withheld.exitCode, 1) << withheld.out;
    EXPECT_TRUE(contains(withheld.out, "          --try-write: nothing written: the trigger T_EXT leaves what a "
                                       "rollback does not undo (above);\n"))
        << withheld.out;
    expectNoLineInTheFile();

    const CheckResult left = check({"--try-write", "--leave-traces"});
    expectPicturesUnchanged();
    if (allowed) {
        EXPECT_EQ(left.exitCode, 0) << left.out;
        EXPECT_TRUE(contains(left.out, "            table EXT_LOG: rows 0 before, 1 after\n")) << left.out;
        EXPECT_EQ(db.select("select count(*) as C0 from ext_log"), (Rows{{"1"}}));
        return;
    }
    // The server refuses the insert, and the write with it: nothing is left,
    // and nothing could be counted.
    const std::string refused =
        "Use of external file at location " + externalFile() + " is not allowed by server configuration";
    EXPECT_EQ(left.exitCode, 1) << left.out;
    EXPECT_TRUE(contains(left.out, "          --try-write: the first write (row 2) fails: " + refused)) << left.out;
    EXPECT_TRUE(contains(left.out, "            table EXT_LOG: not counted: " + refused)) << left.out;
    expectNoLineInTheFile();
}

} // namespace
} // namespace dwindle::test
