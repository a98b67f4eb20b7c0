// What the server's records tell dwindle-check beyond the rights granted to
// the user, on Firebird 3 and 4: a read-only database, IMAGES as a view, the
// exceptions a trigger raises and what it does to a row, roles (Firebird 4's
// default roles), and SQL SECURITY DEFINER (Firebird 4). Each case is made
// with SQL as a site's administrator writes it; the expected lines are
// worded here by hand, and the servers' own messages are as isql-fb prints
// them for the same statements.

#include "tests/support/check/CheckProgram.h"
#include "tests/support/check/ReadOnlyDatabase.h"
#include "tools/TestDatabase.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dwindle::test {
namespace {

bool firebird4()
{
    return tools::testServer().version >= 4;
}

// A "run now" line as the report gives it: Firebird 4 sends a permission
// failure in two lines, the second naming the user whose rights it weighed
// (as its isql shows: "-Effective user is PHOTOKEEPER"), and the report
// joins them with " / "; the failure box's full stop follows the second.
std::string asTheReportGives(std::string runNow)
{
    if (firebird4() && runNow.find("no permission for") != std::string::npos && runNow.back() == '.') {
        runNow.pop_back();
        runNow += " / Effective user is PHOTOKEEPER.";
    }
    return runNow;
}

// Three persons: Adams's picture is under the limit (kept), Brown's and
// Clark's over it with smaller re-encodings (written), in this order.
class Records : public ::testing::Test {
protected:
    Records()
    {
        addThreePersons(db);
        db.writeSettings(settings.path());
    }
    void execute(const std::vector<std::string>& statements)
    {
        for (const std::string& sql : statements)
            db.execute(sql);
    }
    CheckResult check(std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"--settings", settings.file("paxtor.ini")};
        args.insert(args.end(), more.begin(), more.end());
        return runCheckProgram(args);
    }
    tools::TestDatabase db;
    tools::TempDir settings;
};

// ---------------------------------------------------------------- read-only database

// The check reads in a read-only transaction, which a read-only database
// lets through; the window's first write is refused.
TEST_F(Records, AReadOnlyDatabaseStopsTheRunAtItsFirstWrite)
{
    ReadOnlyDatabase readOnly(db);
    const CheckResult result = check();
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_TRUE(contains(result.out,
                         "mode      read-only: Run's first write fails with \"attempted update on read-only "
                         "database.\";\n          as SYSDBA: gfix -mode read_write -user SYSDBA -password \"$PW\" " +
                             db.connectionString() + "\n"))
        << result.out;
    EXPECT_EQ(lineStarting(result.out, "run now"),
              "run now   stops at row 2 of 3 (Brown, Bo), the window at 2 of 3, at "
              "its first write: attempted update on read-only database.");
    EXPECT_TRUE(contains(result.out, "fixed     once the server lets it write: writes 2, keeps 1")) << result.out;
}

TEST_F(Records, AReadOnlyDatabaseWhereRunWritesNothingIsToldSo)
{
    db.execute("delete from persons where imageid in (2, 3)");
    ReadOnlyDatabase readOnly(db);
    const CheckResult result = check();
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(contains(
        result.out, "mode      read-only: Run writes no picture here as things are, so it changes nothing anyway\n"))
        << result.out;
    EXPECT_EQ(lineStarting(result.out, "run now"), "run now   changes nothing: it keeps the one picture it handles");
}

// ---------------------------------------------------------------- IMAGES as a view

// The application keeps its pictures in PHOTOS and their types in
// PHOTOTYPES; IMAGES is a view over them, made by the case's statements.
const std::vector<std::string> kPhotoTables = {
    "create table photos (photoid integer not null, image blob sub_type 0, typeid integer)",
    "create table phototypes (typeid integer not null, typename varchar(10))",
    "insert into phototypes values (1, 'JPG')",
    "insert into photos select imageid, image, 1 from images",
    "drop table images",
};

const char* const kJoinView = "create view images (imageid, image, imagetype) as select p.photoid, p.image, "
                              "t.typename from photos p join phototypes t on t.typeid = p.typeid";
const char* const kGrantView = "grant select, update (image) on images to user photokeeper";

struct ViewCase {
    const char* name;
    std::vector<std::string> statements; // after kPhotoTables
    int exitCode;
    std::vector<std::string> lines; // each in the report
    std::string runNow;             // the "run now" line, to its first line break
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImagesView : public Records, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ImagesView, IsWeighedFromTheRecordsAndTheServersAnswer)
{
    execute(kPhotoTables);
    execute(GetParam().statements);
    const CheckResult result = check();
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out << result.err;
    for (const std::string& line : GetParam().lines)
        EXPECT_TRUE(contains(result.out, line)) << "missing \"" << line << "\" in\n" << result.out;
    EXPECT_EQ(lineStarting(result.out, "run now"), GetParam().runNow);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImagesView,
    ::testing::Values(
        ViewCase{"AJoinCannotBeUpdated",
                 {kJoinView, kGrantView},
                 1,
                 {"view      IMAGES is a view of PHOTOS and PHOTOTYPES that Firebird cannot update (a join or union "
                  "of PHOTOS and PHOTOTYPES), and no trigger of it takes the update:\n          Run's first write "
                  "fails;"},
                 "run now   stops at row 2 of 3 (Brown, Bo), the window at 2 of 3, at its first write: cannot update "
                 "read-only view IMAGES."},
        ViewCase{"DistinctCannotBeUpdated",
                 {"create view images (imageid, image, imagetype) as select distinct p.photoid, p.image, 'JPG' "
                  "from photos p",
                  kGrantView},
                 1,
                 {"view      IMAGES is a view of PHOTOS that Firebird cannot update (its select has DISTINCT)"},
                 "run now   stops at row 2 of 3 (Brown, Bo), the window at 2 of 3, at its first write: cannot update "
                 "read-only view IMAGES."},
        ViewCase{"OneTableIsUpdatedAsTheTable",
                 {"create view images (imageid, image, imagetype) as select p.photoid, p.image, 'JPG' from photos p",
                  kGrantView},
                 0,
                 {"view      IMAGES is a view of PHOTOS, which Firebird updates as its table\n",
                  "rights    enough for Run\n"},
                 "run now   passes every row: writes 2, keeps 1, passes over 0"},
        // The trigger writes the picture into PHOTOS, on which neither the
        // user nor the trigger holds a right: the server lets it through
        // all the same (the view's own tables), and the report says that
        // the records do not tell all. (With UPDATE of IMAGE alone on the
        // view, the server refuses the update for its other columns: "no
        // permission for UPDATE access to COLUMN IMAGES.IMAGEID".)
        ViewCase{"AJoinWithAnUpdateTriggerIsUpdatedThroughIt",
                 {kJoinView, "grant select, update on images to user photokeeper",
                  "create trigger images_bu for images before update as begin "
                  "update photos set image = new.image where photoid = old.imageid; end"},
                 0,
                 {"view      IMAGES is a view of PHOTOS and PHOTOTYPES; its update trigger takes Run's writes "
                  "(below)\n",
                  "triggers  IMAGES_BU (before update) uses:\n            table PHOTOS: the records show no right on "
                  "it of PHOTOKEEPER or the trigger, yet the server lets Run's update through: the records do not "
                  "tell all\n",
                  "          unless a trigger stops its first write (row 2): dwindle-check --try-write tells\n"},
                 "run now   passes every row: writes 2, keeps 1, passes over 0"}),
    [](const ::testing::TestParamInfo<ViewCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- exceptions and what a trigger does to a row

const char* const kTooSmall = "create exception e_picture_too_small 'the picture is under 12 KB'";
// Refuses a picture under 12 KB.
const char* const kTooSmallTrigger = "create trigger t_small for images before update as begin "
                                     "if (octet_length(new.image) < 12000) then exception e_picture_too_small; end";
const char* const kRaisesLine = "            it raises E_PICTURE_TOO_SMALL: it decides row by row what Run's write "
                                "becomes, which only dwindle-check --rehearse weighs\n";
const char* const kRunNowUnlessSmall = "run now   passes every row, unless the trigger T_SMALL refuses or changes a "
                                       "row (dwindle-check --rehearse tells): writes 2, keeps 1, passes over 0";

// A log of each new picture's size, with the right the trigger needs.
const char* const kSizeLog = "create table images_log (imageid integer, bytes integer)";
const char* const kSizeBody =
    "as begin insert into images_log (imageid, bytes) values (new.imageid, octet_length(new.image)); end";
const char* const kSizeGrant = "grant insert on images_log to trigger t_size";
const char* const kPasses = "run now   passes every row: writes 2, keeps 1, passes over 0";

struct TriggerCase {
    const char* name;
    std::vector<std::string> statements;
    int exitCode;
    std::vector<std::string> lines;
    std::string runNow;
    std::vector<std::string> absent = {}; // parts that no line of the report may hold
};

void PrintTo(const TriggerCase& c, std::ostream* os)
{
    *os << c.name;
}

class TriggerRecords : public Records, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerRecords, AreToldAndWeighed)
{
    execute(GetParam().statements);
    const CheckResult result = check();
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out << result.err;
    for (const std::string& line : GetParam().lines)
        EXPECT_TRUE(contains(result.out, line)) << "missing \"" << line << "\" in\n" << result.out;
    for (const std::string& part : GetParam().absent)
        EXPECT_FALSE(contains(result.out, part)) << "\"" << part << "\" in\n" << result.out;
    EXPECT_EQ(lineStarting(result.out, "run now"), asTheReportGives(GetParam().runNow)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerRecords,
    ::testing::Values(
        // Firebird 3 and 4 check USAGE on the exception when the update
        // starts, before any row: the check's own question meets it.
        TriggerCase{"AnExceptionWithoutUsage",
                    {kTooSmall, kTooSmallTrigger},
                    1,
                    {"triggers  T_SMALL (before update) uses:\n            exception E_PICTURE_TOO_SMALL: neither "
                     "PHOTOKEEPER nor the trigger holds USAGE on it: Run's first write fails there\n              "
                     "GRANT USAGE ON EXCEPTION E_PICTURE_TOO_SMALL TO TRIGGER T_SMALL;\n",
                     kRaisesLine},
                    "run now   stops at row 2 of 3 (Brown, Bo), the window at 2 of 3, at its first write: no "
                    "permission for USAGE access to EXCEPTION E_PICTURE_TOO_SMALL."},
        TriggerCase{"AnExceptionWithUsageToTheTrigger",
                    {kTooSmall, kTooSmallTrigger, "grant usage on exception e_picture_too_small to trigger t_small"},
                    0,
                    {"            exception E_PICTURE_TOO_SMALL: the trigger holds USAGE\n", kRaisesLine},
                    kRunNowUnlessSmall},
        TriggerCase{"AnExceptionWithUsageToThePublic",
                    {kTooSmall, kTooSmallTrigger, "grant usage on exception e_picture_too_small to public"},
                    0,
                    {"            exception E_PICTURE_TOO_SMALL: PHOTOKEEPER holds USAGE\n", kRaisesLine},
                    kRunNowUnlessSmall},
        // Catching an exception needs no right, and refuses no row.
        TriggerCase{"AnExceptionOnlyCaught",
                    {kTooSmall, "create trigger t_catch for images after update as declare x integer; begin x = 1; "
                                "when exception e_picture_too_small do x = 2; end"},
                    0,
                    {"triggers  T_CATCH (after update) uses nothing that needs a right of its own\n"},
                    "run now   passes every row: writes 2, keeps 1, passes over 0"},
        // A frozen portrait: the trigger keeps the stored picture.
        TriggerCase{"ATriggerThatKeepsThePicture",
                    {"create trigger t_frozen for images before update as begin "
                     "if (new.imagetype = 'JPG') then new.image = old.image; end"},
                    0,
                    {"triggers  T_FROZEN (before update) uses nothing that needs a right of its own\n            it "
                     "sets the new picture (new.IMAGE): it decides row by row what Run's write becomes, which only "
                     "dwindle-check --rehearse weighs\n"},
                    "run now   passes every row, unless the trigger T_FROZEN refuses or changes a row "
                    "(dwindle-check --rehearse tells): writes 2, keeps 1, passes over 0"},
        // "=" in a condition compares; a comment and a message are no statements.
        TriggerCase{"ATriggerThatOnlyComparesThePicture",
                    {"create trigger t_compare for images before update as declare changed smallint; "
                     "declare note varchar(40); begin /* new.image = old.image would keep it */ "
                     "if (new.image = old.image) then changed = 0; note = 'exception; new.image = 1'; end"},
                    0,
                    {"triggers  T_COMPARE (before update) uses nothing that needs a right of its own\n"},
                    "run now   passes every row: writes 2, keeps 1, passes over 0"},
        // A source stripped from the records: the compiled form, which the
        // server runs, tells what the trigger does as the source did.
        TriggerCase{"AStrippedSource",
                    {kTooSmall, kTooSmallTrigger, "grant usage on exception e_picture_too_small to trigger t_small",
                     "update rdb$triggers set rdb$trigger_source = null where rdb$trigger_name = 'T_SMALL'"},
                    0,
                    {"            exception E_PICTURE_TOO_SMALL: the trigger holds USAGE\n", kRaisesLine},
                    kRunNowUnlessSmall},
        // It raises the exception: USAGE is needed, and nobody holds it.
        TriggerCase{
            "AStrippedSourceWithoutUsage",
            {kTooSmall, kTooSmallTrigger,
             "update rdb$triggers set rdb$trigger_source = null where rdb$trigger_name = 'T_SMALL'"},
            1,
            {"            exception E_PICTURE_TOO_SMALL: neither PHOTOKEEPER nor the trigger holds USAGE on it: "
             "Run's first write fails there\n              GRANT USAGE ON EXCEPTION E_PICTURE_TOO_SMALL TO "
             "TRIGGER T_SMALL;\n"},
            "run now   stops at row 2 of 3 (Brown, Bo), the window at 2 of 3, at its first write: no "
            "permission for USAGE access to EXCEPTION E_PICTURE_TOO_SMALL."},
        // A catch only, stripped: no right needed, no row refused.
        TriggerCase{"AStrippedSourceThatOnlyCatches",
                    {kTooSmall,
                     "create trigger t_catch for images before update as declare x integer; begin x = 1; "
                     "when exception e_picture_too_small do x = 2; end",
                     "update rdb$triggers set rdb$trigger_source = null where rdb$trigger_name = 'T_CATCH'"},
                    0,
                    {"triggers  T_CATCH (before update) uses nothing that needs a right of its own\n"},
                    kPasses,
                    {"decides row by row"}},
        // Reading the new picture changes nothing: the size of each new
        // picture logged, after or before the update, from the source or,
        // stripped, from the compiled form. Only a BEFORE trigger can change
        // the picture (the server refuses an assignment to NEW in an AFTER
        // trigger), and only by giving new.IMAGE a value.
        TriggerCase{"AnAfterTriggerThatLogsThePictureSize",
                    {kSizeLog, std::string("create trigger t_size for images after update ") + kSizeBody, kSizeGrant},
                    0,
                    {"triggers  T_SIZE (after update) uses:\n            table IMAGES_LOG: the trigger holds INSERT\n"},
                    kPasses,
                    {"sets the new picture", "decides row by row"}},
        TriggerCase{"AStrippedAfterTriggerThatLogsThePictureSize",
                    {kSizeLog, std::string("create trigger t_size for images after update ") + kSizeBody, kSizeGrant,
                     "update rdb$triggers set rdb$trigger_source = null where rdb$trigger_name = 'T_SIZE'"},
                    0,
                    {"triggers  T_SIZE (after update) uses:\n            table IMAGES_LOG: the trigger holds INSERT\n"},
                    kPasses,
                    {"sets the new picture", "decides row by row"}},
        TriggerCase{
            "ABeforeTriggerThatLogsThePictureSize",
            {kSizeLog, std::string("create trigger t_size for images before update ") + kSizeBody, kSizeGrant},
            0,
            {"triggers  T_SIZE (before update) uses:\n            table IMAGES_LOG: the trigger holds INSERT\n"},
            kPasses,
            {"sets the new picture", "decides row by row"}},
        // A frozen portrait, stripped: the compiled form's assignment to
        // new.IMAGE.
        TriggerCase{"AStrippedTriggerThatKeepsThePicture",
                    {"create trigger t_frozen for images before update as begin "
                     "if (new.imagetype = 'JPG') then new.image = old.image; end",
                     "update rdb$triggers set rdb$trigger_source = null where rdb$trigger_name = 'T_FROZEN'"},
                    0,
                    {"triggers  T_FROZEN (before update) uses nothing that needs a right of its own\n            it "
                     "sets the new picture (new.IMAGE): it decides row by row what Run's write becomes, which only "
                     "dwindle-check --rehearse weighs\n"},
                    "run now   passes every row, unless the trigger T_FROZEN refuses or changes a row "
                    "(dwindle-check --rehearse tells): writes 2, keeps 1, passes over 0"},
        // The portraits kept frozen are listed in a table, read under an
        // alias: the trigger needs SELECT on it, which the report grants.
        TriggerCase{"AFrozenListReadUnderAnAlias",
                    {"create table frozen (imageid integer)",
                     "create trigger t_frozen for images before update as begin if (exists(select 1 from frozen f "
                     "where f.imageid = new.imageid)) then new.image = old.image; end"},
                    1,
                    {"            table FROZEN: neither PHOTOKEEPER nor the trigger holds SELECT on it: Run's first "
                     "write fails there\n              GRANT SELECT ON FROZEN TO TRIGGER T_FROZEN;\n"},
                    "run now   stops at row 2 of 3 (Brown, Bo), the window at 2 of 3, at its first write: no "
                    "permission for SELECT access to TABLE FROZEN."},
        // The picture taken from another table, stripped: SELECT ... INTO
        // new.IMAGE, whose compiled form is an assignment too.
        TriggerCase{"AStrippedTriggerThatTakesThePictureFromATable",
                    {"create table photos (photoid integer, image blob sub_type 0)",
                     "create trigger t_photo for images before update as begin "
                     "select image from photos where photoid = new.imageid into new.image; end",
                     "grant select on photos to trigger t_photo",
                     "update rdb$triggers set rdb$trigger_source = null where rdb$trigger_name = 'T_PHOTO'"},
                    0,
                    {"            table PHOTOS: the trigger holds SELECT\n            it sets the new picture "
                     "(new.IMAGE)"},
                    "run now   passes every row, unless the trigger T_PHOTO refuses or changes a row "
                    "(dwindle-check --rehearse tells): writes 2, keeps 1, passes over 0"}),
    [](const ::testing::TestParamInfo<TriggerCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- roles and SQL SECURITY

// Every right Run needs granted to PHOTO_ROLE and taken from the user.
const std::vector<std::string> kRightsToRole = {
    "create role photo_role",
    "grant select on employees to role photo_role",
    "grant select on persons to role photo_role",
    "grant select on images to role photo_role",
    "grant update (image) on images to role photo_role",
    "revoke all on all from user photokeeper",
};

const char* const kLogTable = "create table images_log (imageid integer)";
const char* const kLogBody = "as begin insert into images_log (imageid) values (new.imageid); end";

struct ServerCase {
    const char* name;
    bool firebird4Only; // GRANT DEFAULT and SQL SECURITY came with Firebird 4
    std::vector<std::string> statements;
    int exitCode;
    std::vector<std::string> lines;  // on Firebird 4
    std::vector<std::string> lines3; // on Firebird 3, where they differ
    std::string runNow;
};

void PrintTo(const ServerCase& c, std::ostream* os)
{
    *os << c.name;
}

class RolesAndSecurity : public Records, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(RolesAndSecurity, AreWeighedAsTheServerWeighsThem)
{
    const ServerCase& c = GetParam();
    if (c.firebird4Only && !firebird4())
        GTEST_SKIP() << "Firebird 3 has neither default roles nor SQL SECURITY";
    execute(c.statements);
    // --try-write: the report's lines hold beside the server's own write.
    const CheckResult result = check({"--try-write"});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    for (const std::string& line : firebird4() || c.lines3.empty() ? c.lines : c.lines3)
        EXPECT_TRUE(contains(result.out, line)) << "missing \"" << line << "\" in\n" << result.out;
    EXPECT_EQ(lineStarting(result.out, "run now"), asTheReportGives(c.runNow)) << result.out;
}

const char* const kThroughPhotoRole =
    "rights    enough for Run, through the default role PHOTO_ROLE of PHOTOKEEPER (in use though Run names no role)\n";
const char* const kDefinerGoesThrough = "          --try-write: the first write goes through (row 2, rolled back)\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RolesAndSecurity,
    ::testing::Values(
        ServerCase{"ADefaultRole",
                   true,
                   {kRightsToRole[0], kRightsToRole[1], kRightsToRole[2], kRightsToRole[3], kRightsToRole[4],
                    kRightsToRole[5], "grant default photo_role to user photokeeper"},
                   0,
                   {kThroughPhotoRole},
                   {},
                   kPasses},
        ServerCase{"ADefaultRoleOfPublic",
                   true,
                   {kRightsToRole[0], kRightsToRole[1], kRightsToRole[2], kRightsToRole[3], kRightsToRole[4],
                    kRightsToRole[5], "grant default photo_role to public"},
                   0,
                   {kThroughPhotoRole},
                   {},
                   kPasses},
        // A default role granted to a default role is in use too.
        ServerCase{"ADefaultRoleInADefaultRole",
                   true,
                   {kRightsToRole[0], kRightsToRole[1], kRightsToRole[2], kRightsToRole[3], kRightsToRole[4],
                    kRightsToRole[5], "create role desk_role", "grant default photo_role to role desk_role",
                    "grant default desk_role to user photokeeper"},
                   0,
                   {kThroughPhotoRole},
                   {},
                   kPasses},
        ServerCase{"ARoleThatIsNotDefault",
                   false,
                   {kRightsToRole[0], kRightsToRole[1], kRightsToRole[2], kRightsToRole[3], kRightsToRole[4],
                    kRightsToRole[5], "grant photo_role to user photokeeper"},
                   1,
                   {"rights    missing 4, without which Run stops at once, before its first row:\n",
                    "          the role PHOTO_ROLE holds them, but it is not a default role of PHOTOKEEPER and Run "
                    "names no role,\n          so they do not count; instead of the GRANTs above:\n            GRANT "
                    "DEFAULT PHOTO_ROLE TO USER PHOTOKEEPER;\n"},
                   {"rights    missing 4, without which Run stops at once, before its first row:\n",
                    "          the role PHOTO_ROLE holds them, but Run names no role and Firebird 3 has no default "
                    "roles,\n          so only rights of PHOTOKEEPER itself or PUBLIC count: the GRANTs above\n"},
                   "run now   stops at once, before its first row (the window shows no row): no permission for "
                   "SELECT access to TABLE EMPLOYEES."},
        // A definer trigger runs with the rights of the owner of IMAGES,
        // SYSDBA here: the log table needs no right of the user's.
        ServerCase{"ADefinerTrigger",
                   true,
                   {kLogTable,
                    std::string("create trigger images_au for images after update sql security definer ") + kLogBody},
                   0,
                   {"triggers  IMAGES_AU (after update) runs with the rights of SYSDBA, the owner of IMAGES, not "
                    "PHOTOKEEPER's (its own SQL SECURITY DEFINER), and uses:\n            table IMAGES_LOG: SYSDBA, "
                    "whose rights it runs with, may do everything\n",
                    kDefinerGoesThrough},
                   {},
                   kPasses},
        ServerCase{"ADefinerTable",
                   true,
                   {kLogTable, std::string("create trigger images_au for images after update ") + kLogBody,
                    "alter table images alter sql security definer"},
                   0,
                   {"triggers  IMAGES_AU (after update) runs with the rights of SYSDBA, the owner of IMAGES, not "
                    "PHOTOKEEPER's (IMAGES's SQL SECURITY DEFINER), and uses:\n",
                    kDefinerGoesThrough},
                   {},
                   kPasses},
        ServerCase{"ADefinerDatabase",
                   true,
                   {kLogTable, std::string("create trigger images_au for images after update ") + kLogBody,
                    "alter database set default sql security definer"},
                   0,
                   {"triggers  IMAGES_AU (after update) runs with the rights of SYSDBA, the owner of IMAGES, not "
                    "PHOTOKEEPER's (the database's default SQL SECURITY DEFINER), and uses:\n",
                    kDefinerGoesThrough},
                   {},
                   kPasses},
        // Firebird 4.0.5 runs even an INVOKER trigger with its owner's
        // rights when its table is DEFINER.
        ServerCase{"AnInvokerTriggerOfADefinerTable",
                   true,
                   {kLogTable,
                    std::string("create trigger images_au for images after update sql security invoker ") + kLogBody,
                    "alter table images alter sql security definer"},
                   0,
                   {"triggers  IMAGES_AU (after update) runs with the rights of SYSDBA, the owner of IMAGES, not "
                    "PHOTOKEEPER's (IMAGES's SQL SECURITY DEFINER), and uses:\n",
                    kDefinerGoesThrough},
                   {},
                   kPasses},
        // The table's own INVOKER outweighs the database's default.
        ServerCase{"AnInvokerTableInADefinerDatabase",
                   true,
                   {kLogTable, std::string("create trigger images_au for images after update ") + kLogBody,
                    "alter table images alter sql security invoker", "alter database set default sql security definer"},
                   1,
                   {"triggers  IMAGES_AU (after update) uses:\n            table IMAGES_LOG: neither PHOTOKEEPER nor "
                    "the trigger holds INSERT on it: Run's first write fails there\n              GRANT INSERT ON "
                    "IMAGES_LOG TO TRIGGER IMAGES_AU;\n",
                    "          --try-write: the first write (row 2) fails: no permission for INSERT access to TABLE "
                    "IMAGES_LOG"},
                   {},
                   "run now   stops at row 2 of 3 (Brown, Bo), the window at 2 of 3, at its first write: no "
                   "permission for INSERT access to TABLE IMAGES_LOG."}),
    [](const ::testing::TestParamInfo<ServerCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
