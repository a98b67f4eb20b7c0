// dwindle-check on what a site brings that the project did not make: broken
// settings files, a database of another program (Firebird's own example),
// rights granted wholesale to PUBLIC, an audit trigger on IMAGES; and its
// progress, which only a terminal gets. The expected lines are counted here
// by hand from the databases' own scripts.

#include "check/LoginRefusal.h"
#include "tests/support/check/CheckProgram.h"
#include "tools/DatabaseAdmin.h"
#include "tools/JpegFixtures.h"
#include "tools/Portrait.h"
#include "tools/TestDatabase.h"
#include "tools/TestServer.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>
#include <sstream>

namespace dwindle::test {
namespace {

std::vector<std::string> settingsArgs(const tools::TempDir& dir)
{
    return {"--settings", dir.file("paxtor.ini")};
}

// The report's lines that begin so.
std::vector<std::string> linesStarting(const std::string& report, const std::string& start)
{
    std::vector<std::string> found;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            found.push_back(line);
    return found;
}

// ---------------------------------------------------------------- settings

struct SettingsCase {
    const char* name;
    std::string content;
    std::string says; // after "the settings file FILE"
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsMistakes : public ::testing::TestWithParam<SettingsCase> {};

// The window would meet these as the server's "I/O error ... for file ':'";
// the check names the file and the fault, and stops before it connects.
TEST_P(SettingsMistakes, AreNamedWithTheFileAndEndWithTwo)
{
    tools::TempDir dir;
    std::ofstream(dir.file("paxtor.ini"), std::ios::binary) << GetParam().content;
    const CheckResult result = runCheckProgram(settingsArgs(dir));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dwindle-check: the settings file " + dir.file("paxtor.ini") + " " + GetParam().says + "\n");
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsMistakes,
    ::testing::Values(
        SettingsCase{"Empty", "", "is empty: it needs a [PAXTOR] section with SERVER= and PATH= lines"},
        SettingsCase{"BlankLinesOnly", "\n  \r\n",
                     "is empty: it needs a [PAXTOR] section with SERVER= and PATH= lines"},
        SettingsCase{"NoSection", "SERVER=db1\nPATH=/hr.fdb\n", "has no [PAXTOR] section (it has no section at all)"},
        SettingsCase{"OtherSection", "[HR]\nSERVER=db1\nPATH=/hr.fdb\n[Backup]\n",
                     "has no [PAXTOR] section (it has [HR], [Backup])"},
        SettingsCase{"MissingPath", "[PAXTOR]\nSERVER=db1\n",
                     "has no PATH key in its [PAXTOR] section (the keys there: SERVER)"},
        SettingsCase{"MisspeltServer", "[PAXTOR]\nSERVR=db1\nPATH=/hr.fdb\n",
                     "has no SERVER key in its [PAXTOR] section (the keys there: SERVR, PATH)"},
        SettingsCase{"EmptySection", "[PAXTOR]\n[OTHER]\nSERVER=db1\n",
                     "has no SERVER key in its [PAXTOR] section (the section is empty)"},
        SettingsCase{"EmptyValue", "[PAXTOR]\nSERVER=\nPATH=/hr.fdb\n",
                     "gives SERVER an empty value in its [PAXTOR] section"},
        // Notepad's "Unicode": UTF-16 little-endian with its mark.
        SettingsCase{"Utf16", "\xFF\xFE[\0P\0A\0X\0T\0O\0R\0]\0\r\0\n\0"s,
                     "is UTF-16 text (or holds NUL bytes), which Dwindle does not read: save it as plain text "
                     "(UTF-8 or ASCII)"}),
    [](const ::testing::TestParamInfo<SettingsCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- other databases

// Firebird's own example database, made by the server's example script as
// its documentation says: an EMPLOYEE table and no PERSONS or IMAGES; every
// right on its ten tables and one view granted to PUBLIC (GRANT ALL: SELECT,
// INSERT, UPDATE, DELETE, REFERENCES on each, 55 rights). The script is the
// server's version's: Firebird 4 refuses three procedures of Firebird 3's,
// which SUSPEND without RETURNS ("SUSPEND could not be used without RETURNS
// clause in PROCEDURE or EXECUTE BLOCK"); Firebird 4's drops those SUSPENDs
// and has the same tables, view and grants.
TEST(OtherDatabases, FirebirdsExampleIsNotTheHrDatabase)
{
    // The server's version's script; where this machine has only the other
    // version's (a Debian 13 desk has Firebird 4's, which Firebird 3 takes
    // too), that one.
    std::string script = tools::testServer().exampleScript;
    for (const char* other : {"/usr/share/doc/firebird4.0-common-doc/examples/employee.sql.gz",
                              "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz"})
        if (!std::ifstream(script))
            script = other;
    ASSERT_TRUE(std::ifstream(script)) << script
                                       << " is missing: scripts/install-deps.sh installs firebird3.0-examples, "
                                       << "scripts/firebird4-start.sh firebird4.0-examples in the Debian 13 tree";
    tools::TestSchema schema;
    schema.hrTables = false;
    tools::TestDatabase db(schema);
    tools::DatabaseAdmin(db.connectionString()).detach();
    {
        // The script without its own CREATE DATABASE, on the test's database.
        QProcess isql;
        isql.setStandardOutputFile(QProcess::nullDevice());
        isql.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("zcat \"$1\" | grep -vi \"^create database\" | isql-fb -q -user SYSDBA -password \"$2\" "
                            "\"$3\""),
             QStringLiteral("sh"), QString::fromStdString(script), QString::fromStdString(tools::readSysdbaPassword()),
             QString::fromStdString(db.connectionString())});
        ASSERT_TRUE(isql.waitForFinished(60000));
        ASSERT_EQ(isql.exitCode(), 0) << isql.readAllStandardError().toStdString();
    }
    tools::TempDir settings;
    db.writeSettings(settings.path());
    const CheckResult result = runCheckProgram(settingsArgs(settings));
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(linesStarting(result.out, "tables    "),
              std::vector<std::string>{"tables    EMPLOYEES is missing (the database has EMPLOYEE)"});
    EXPECT_TRUE(contains(result.out, "\n          PERSONS is missing\n          IMAGES is missing\n")) << result.out;
    EXPECT_EQ(linesStarting(result.out, "rights    "),
              std::vector<std::string>{"rights    none to grant while the tables Run reads are missing"});
    EXPECT_FALSE(contains(result.out, "GRANT")) << "no advice for tables that do not exist:\n" << result.out;
    EXPECT_EQ(linesStarting(result.out, "          more than Run needs"),
              std::vector<std::string>{
                  "          more than Run needs elsewhere: 55 rights on 11 other tables, all to PUBLIC"});
    EXPECT_FALSE(contains(result.out, "run now")) << result.out;
}

// Every right on every table to PUBLIC: one line for each of Run's tables
// and one for the rest; Run's own needs are met.
TEST(OtherDatabases, RightsBeyondNeedTakeOneLineATableAndOneForTheRest)
{
    tools::TestDatabase db;
    db.addPortrait(1, "Al", "Adams", 1, tools::makeJpeg({}));
    for (const char* table : {"SALARIES", "REVIEWS", "ADDRESSES"})
        db.execute(std::string("create table ") + table + " (id integer)");
    for (const char* table : {"EMPLOYEES", "PERSONS", "IMAGES", "SALARIES", "REVIEWS", "ADDRESSES"})
        db.execute(std::string("grant all on ") + table + " to public");
    tools::TempDir settings;
    db.writeSettings(settings.path());
    const CheckResult result = runCheckProgram(settingsArgs(settings));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(linesStarting(result.out, "rights    "), std::vector<std::string>{"rights    enough for Run"});
    // SELECT on each of Run's tables is what it needs; the rest of ALL is
    // more: on IMAGES the whole-table UPDATE too, which the one column Run
    // writes does not need. Listed in the server's order.
    EXPECT_EQ(linesStarting(result.out, "          more than Run needs"),
              (std::vector<std::string>{
                  "          more than Run needs on EMPLOYEES: DELETE to PUBLIC, INSERT to PUBLIC, REFERENCES to "
                  "PUBLIC, UPDATE to PUBLIC",
                  "          more than Run needs on IMAGES: DELETE to PUBLIC, INSERT to PUBLIC, REFERENCES to PUBLIC, "
                  "UPDATE to PUBLIC",
                  "          more than Run needs on PERSONS: DELETE to PUBLIC, INSERT to PUBLIC, REFERENCES to PUBLIC, "
                  "UPDATE to PUBLIC",
                  "          more than Run needs elsewhere: 15 rights on 3 other tables, all to PUBLIC"}));
}

// ---------------------------------------------------------------- triggers

// An audit trigger as sites write them: every change of a picture row logged
// with a number from a sequence, in a table the program's user has no right
// on.
class AuditTrigger : public ::testing::Test {
protected:
    AuditTrigger()
    {
        large = tools::makePortrait(61, 95, 1.5, 480, 640);
        small = tools::makePortrait(62, 88, 0.2, 400, 300);
        db.addPortrait(1, "Al", "Adams", 1, small);
        db.addPortrait(2, "Bo", "Brown", 2, large);
        db.execute("create table images_log (id integer, imageid integer, changed timestamp)");
        db.execute("create sequence log_seq");
        db.execute("create trigger images_au for images after update as begin "
                   "insert into images_log (id, imageid, changed) "
                   "values (next value for log_seq, new.imageid, current_timestamp); end");
        db.writeSettings(settings.path());
    }
    // Every picture as it was, and nothing logged.
    void expectUnchanged()
    {
        EXPECT_EQ(db.committedImage(1), small);
        EXPECT_EQ(db.committedImage(2), large);
        EXPECT_EQ(db.select("select count(*) as C0 from images_log"), std::vector<std::vector<std::string>>{{"0"}});
    }
    tools::TestDatabase db;
    tools::TempDir settings;
    Bytes large, small;
};

TEST_F(AuditTrigger, WithoutItsRightsTheReportNamesItAndTryWriteMeetsTheServersRefusal)
{
    // The server's refusal as the window's box shows it, on one line of the
    // report. Firebird 4 names the user whose rights it weighed, as its isql
    // shows for the same update: "-Effective user is PHOTOKEEPER".
    const std::string refusal = tools::testServer().version >= 4
                                    ? "no permission for INSERT access to TABLE IMAGES_LOG / "
                                      "Effective user is PHOTOKEEPER."
                                    : "no permission for INSERT access to TABLE IMAGES_LOG.";
    std::vector<std::string> args = settingsArgs(settings);
    const CheckResult plain = runCheckProgram(args);
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(contains(plain.out, "triggers  IMAGES_AU (after update) uses:\n")) << plain.out;
    // What the trigger's statement needs, read from its compiled form, with
    // the GRANT that gives it, as for the sequence.
    EXPECT_TRUE(contains(plain.out, "            table IMAGES_LOG: neither PHOTOKEEPER nor the trigger holds INSERT on "
                                    "it: Run's first write fails there\n"
                                    "              GRANT INSERT ON IMAGES_LOG TO TRIGGER IMAGES_AU;\n"))
        << plain.out;
    EXPECT_TRUE(contains(plain.out, "            sequence LOG_SEQ: neither PHOTOKEEPER nor the trigger holds USAGE on "
                                    "it: Run's first write fails there\n"
                                    "              GRANT USAGE ON SEQUENCE LOG_SEQ TO TRIGGER IMAGES_AU;\n"))
        << plain.out;
    EXPECT_TRUE(contains(plain.out, "          dwindle-check --try-write proves Run's first write, triggers and all\n"))
        << plain.out;
    // The server's refusal of the update, its triggers' rights included,
    // asked for without changing anything.
    const std::string runNow =
        "run now   stops at row 2 of 2 (Brown, Bo), the window at 2 of 2, at its first write: " + refusal + "\n";
    EXPECT_TRUE(contains(plain.out, runNow)) << plain.out;

    // The server refuses the update before any row, so no trigger runs and
    // the trial leaves nothing: it is made.
    args.push_back("--try-write");
    const CheckResult tried = runCheckProgram(args);
    EXPECT_EQ(tried.exitCode, 1);
    EXPECT_TRUE(contains(tried.out, "          --try-write: the first write (row 2) fails: " + refusal + "\n"))
        << tried.out;
    expectUnchanged();
}

// The GRANTs that the report gives, run as SYSDBA as they stand, are what
// the server needs: Run's first write then goes through.
TEST_F(AuditTrigger, TheGrantsTheReportGivesLetRunsWriteThrough)
{
    const CheckResult plain = runCheckProgram(settingsArgs(settings));
    std::vector<std::string> grants;
    std::istringstream lines(plain.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("              GRANT ", 0) == 0)
            grants.push_back(line.substr(14, line.size() - 15)); // without the indent and the ";"
    EXPECT_EQ(grants.size(), 2u) << plain.out;
    for (const std::string& grant : grants)
        db.execute(grant);

    std::vector<std::string> args = settingsArgs(settings);
    args.insert(args.end(), {"--try-write", "--leave-traces"});
    const CheckResult tried = runCheckProgram(args);
    EXPECT_EQ(tried.exitCode, 0) << tried.out << tried.err;
    EXPECT_TRUE(contains(tried.out, "            table IMAGES_LOG: the trigger holds INSERT\n")) << tried.out;
    EXPECT_TRUE(contains(tried.out, "          --try-write: the first write goes through (row 2, rolled back)\n"))
        << tried.out;
}

// The trigger takes a number from the sequence, which no rollback gives
// back: --try-write writes only when told to, and then says what it left.
TEST_F(AuditTrigger, WithItsRightsTryWriteWritesOnlyWhenToldAndTellsWhatItLeft)
{
    db.execute("grant insert on images_log to trigger images_au");
    db.execute("grant usage on sequence log_seq to trigger images_au");
    std::vector<std::string> args = settingsArgs(settings);
    args.push_back("--try-write");
    const CheckResult withheld = runCheckProgram(args);
    EXPECT_EQ(withheld.exitCode, 1) << withheld.out << withheld.err;
    EXPECT_TRUE(contains(withheld.out, "            table IMAGES_LOG: the trigger holds INSERT\n")) << withheld.out;
    EXPECT_TRUE(contains(withheld.out, "            sequence LOG_SEQ: the trigger holds USAGE\n")) << withheld.out;
    EXPECT_TRUE(contains(withheld.out, "            stays after a rollback: sequence LOG_SEQ, which it advances\n"))
        << withheld.out;
    EXPECT_TRUE(contains(withheld.out,
                         "          --try-write: nothing written: the trigger IMAGES_AU leaves what a rollback does "
                         "not undo (above);\n          dwindle-check --try-write --leave-traces writes all the same "
                         "and counts it\n"))
        << withheld.out;
    EXPECT_TRUE(contains(withheld.out, "run now   passes every row: writes 1, keeps 1, passes over 0\n"))
        << withheld.out;
    expectUnchanged();
    EXPECT_EQ(db.select("select gen_id(log_seq, 0) as C0 from rdb$database"),
              std::vector<std::vector<std::string>>{{"0"}});

    args.push_back("--leave-traces");
    const CheckResult result = runCheckProgram(args);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(contains(result.out, "          --try-write: the first write goes through (row 2, rolled back)\n"))
        << result.out;
    // The user holds no USAGE on the sequence (the trigger does), so the
    // server does not let it read the value: the report says so.
    EXPECT_TRUE(contains(result.out, "          --try-write --leave-traces left, as counted before and after it:\n"
                                     "            sequence LOG_SEQ: not counted: no permission for USAGE access to "
                                     "GENERATOR LOG_SEQ"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "run now   passes every row: writes 1, keeps 1, passes over 0\n")) << result.out;
    expectUnchanged();
    // What a rollback cannot undo: the trigger took a number.
    EXPECT_EQ(db.select("select gen_id(log_seq, 0) as C0 from rdb$database"),
              std::vector<std::vector<std::string>>{{"1"}});
}

// ---------------------------------------------------------------- a refused login

// The server refuses a login the same way whether the user is missing, has
// another password or is inactive (here: SYSDBA with a wrong password, so
// that no user of the server's is changed). The check names the three
// causes and what mends each, beside the server's words; any other failure
// to connect gets nothing added.
TEST(RefusedLogin, NamesTheThreeCausesAndWhatMendsEach)
{
    tools::TestDatabase db;
    auto failureOf = [](const std::string& connection, const std::string& password) {
        try {
            tools::DatabaseAdmin admin(connection, password);
            admin.attach();
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    };
    const std::exception_ptr refused = failureOf(db.connectionString(), "not-the-password");
    ASSERT_TRUE(refused);
    const std::string advice = check::loginRefusalAdvice(refused, "PHOTOKEEPER", db.connectionString());
    for (const std::string& part : {
             std::string("The server refuses PHOTOKEEPER's login, and does not say which of three causes it is:\n"),
             std::string("  - PHOTOKEEPER is missing on this server"),
             std::string("  - it has another password than the program's"),
             std::string("  - it is inactive.\n"),
             "  isql-fb -q -user SYSDBA -password \"$PW\" -i /usr/share/dwindle/photokeeper-create.sql " +
                 db.connectionString() + "\n",
             "  echo \"alter user PHOTOKEEPER active; commit;\" | isql-fb -q -user SYSDBA -password \"$PW\" " +
                 db.connectionString() + "\n",
         })
        EXPECT_TRUE(contains(advice, part)) << "missing \"" << part << "\" in\n" << advice;

    const std::exception_ptr noFile =
        failureOf(tools::testServer().connectionString(db.path() + "-none.fdb"), tools::readSysdbaPassword());
    ASSERT_TRUE(noFile);
    EXPECT_EQ(check::loginRefusalAdvice(noFile, "PHOTOKEEPER", db.connectionString()), "");
}

// ---------------------------------------------------------------- progress

TEST(Progress, OnlyATerminalGetsIt)
{
    tools::TestDatabase db;
    for (int i = 1; i <= 3; ++i)
        db.addPortrait(i, "P", "Person" + std::to_string(i), i, tools::makeJpeg({}));
    tools::TempDir settings;
    db.writeSettings(settings.path());

    // Into a pipe and into a file: the report alone, not one byte of progress.
    const CheckResult piped = runCheckProgram(settingsArgs(settings));
    const CheckResult filed = runCheckProgramIntoFile(settingsArgs(settings));
    for (const CheckResult* r : {&piped, &filed}) {
        EXPECT_EQ(r->exitCode, 0);
        EXPECT_EQ(r->err, "");
        EXPECT_FALSE(contains(r->out, "rows/s")) << r->out;
        EXPECT_FALSE(contains(r->out, "\r")) << r->out;
        EXPECT_TRUE(contains(r->out, "run now   changes nothing")) << r->out;
    }
    // On a terminal: the progress line, drawn and cleared in place, then the
    // report.
    const CheckResult shown = runCheckProgramOnTerminal(settingsArgs(settings));
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(contains(shown.out, " of 3 rows, ")) << shown.out;
    EXPECT_TRUE(contains(shown.out, " rows/s")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "\r\033[K")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "run now   changes nothing")) << shown.out;
}

} // namespace
} // namespace dwindle::test
