// The pieces by which the check reads the server's records, without a
// server: a trigger's source and a view's select read as statements, the
// roles in use for a connection that names none, and the report where the
// records and the server's answer differ. Expectations worked out by hand.

#include "check/Report.h"
#include "check/Rights.h"
#include "check/SqlText.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dwindle::check {
namespace {

// ---------------------------------------------------------------- trigger sources

struct SourceCase {
    // Shown as the test's name through PrintTo and through the name generator at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must stay a valid gtest name of letters and digits.
    const char* name;
    const char* source;
    bool setsImage;
    // Exception names as the reader gives them, upper-cased: e_too_small in the source is expected
    // as E_TOO_SMALL. Since the vectors are compared whole, their order matters too.
    std::vector<std::string> raises;
    std::vector<std::string> handles;
};

// Lets gtest print a failing parameter by its name rather than as the raw bytes of the struct.
void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class TriggerSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(TriggerSource, IsReadAsStatements)
{
    // Each fact is compared on its own, so a failure shows which of setsImage, raises or handles
    // the reader got wrong.
    const TriggerSourceFacts facts = readTriggerSource(GetParam().source);
    EXPECT_EQ(facts.setsImage, GetParam().setsImage);
    EXPECT_EQ(facts.raises, GetParam().raises);
    EXPECT_EQ(facts.handles, GetParam().handles);
}

// The cases mark where a picture is set and where it is not. new.image and a quoted "IMAGE" count,
// but IMAGETYPE and IMAGES do not. An = inside an IF condition compares rather than sets. The INTO
// of a SELECT or of RETURNING sets the picture, while INSERT or MERGE INTO names a table that is
// only written to. Text in comments or string literals is passed over. An exception raised inside
// a WHEN handler still counts as raised, while the names after WHEN EXCEPTION count as handled.
INSTANTIATE_TEST_SUITE_P(
    Table, TriggerSource,
    ::testing::Values(
        SourceCase{"Assignment", "as begin new.image = old.image; end", true, {}, {}},
        SourceCase{
            "AssignmentAfterThen", "AS BEGIN IF (NEW.IMAGETYPE = 'JPG') THEN NEW.IMAGE = OLD.IMAGE; END", true, {}, {}},
        SourceCase{"QuotedColumn", "as begin new.\"IMAGE\" = null; end", true, {}, {}},
        SourceCase{"OtherColumn", "as begin new.imagetype = 'JPG'; new.images = 1; end", false, {}, {}},
        SourceCase{"Comparison", "as begin if (new.image = old.image) then exit; end", false, {}, {}},
        SourceCase{"SelectInto",
                   "as begin select image from photos where id = new.imageid into :new.image; end",
                   true,
                   {},
                   {}},
        // INSERT INTO names a table: the picture's size logged is read.
        SourceCase{"InsertIntoALog",
                   "as begin insert into images_log (n) values (octet_length(new.image)); end",
                   false,
                   {},
                   {}},
        SourceCase{"MergeIntoALog",
                   "as begin merge into images_log l using rdb$database on l.id = new.imageid "
                   "when not matched then insert (id, n) values (new.imageid, octet_length(new.image)); end",
                   false,
                   {},
                   {}},
        // ... but what RETURNING puts INTO is set.
        SourceCase{"ReturningInto",
                   "as begin insert into photos (id) values (new.imageid) returning image into new.image; end",
                   true,
                   {},
                   {}},
        SourceCase{"InCommentAndLiteral",
                   "as -- new.image = null\n begin /* exception e_x; */ x = 'new.image = 1; exception e_y'; end",
                   false,
                   {},
                   {}},
        SourceCase{"Raise",
                   "as begin if (octet_length(new.image) < 12000) then exception e_too_small; end",
                   false,
                   {"E_TOO_SMALL"},
                   {}},
        SourceCase{
            "RaiseWithText", "as begin exception e_too_small 'under ' || 12 || ' KB'; end", false, {"E_TOO_SMALL"}, {}},
        SourceCase{"Handlers",
                   "as begin x = 1; when exception e_a, exception e_b do x = 2; when any do exception e_c; end",
                   false,
                   {"E_C"},
                   {"E_A", "E_B"}}),
    [](const ::testing::TestParamInfo<SourceCase>& p) { return std::string(p.param.name); });

TEST(TriggerSource, ABareExceptionRaisesTheCaughtErrorAgain)
{
    // EXCEPTION with no name inside a WHEN block throws again what was caught, and that sets
    // reraises; a handler that only names an exception after WHEN does not.
    EXPECT_TRUE(readTriggerSource("as begin x = 1; when any do begin y = 2; exception; end end").reraises);
    EXPECT_FALSE(readTriggerSource("as begin when exception e_a do x = 2; end").reraises);
}

// ---------------------------------------------------------------- view selects

struct SelectCase {
    const char* name;
    const char* select;
    // The reasons the select cannot be updated, in the order reported; empty means the view is
    // taken as updatable.
    std::vector<std::string> blocks;
};

void PrintTo(const SelectCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewSelect : public ::testing::TestWithParam<SelectCase> {};

TEST_P(ViewSelect, NamesWhatKeepsItFromBeingUpdated)
{
    EXPECT_EQ(viewSelectBlocksUpdate(GetParam().select), GetParam().blocks);
}

// GroupBy gives two reasons at once, the aggregate named before GROUP BY. In the Subquery case MAX
// and GROUP BY appear only inside the nested select, so the outer select is not blocked. A column
// called count is not taken for the COUNT aggregate.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewSelect,
    ::testing::Values(
        SelectCase{"OneTable", "select p.photoid, p.image, 'JPG' from photos p where p.typeid = 1", {}},
        SelectCase{"Distinct", "select distinct p.photoid, p.image from photos p", {"DISTINCT"}},
        SelectCase{"GroupBy",
                   "select p.photoid, max(p.image) from photos p group by p.photoid",
                   {"an aggregate (MAX)", "GROUP BY"}},
        // What a subquery has is its own.
        SelectCase{"Subquery",
                   "select p.photoid, p.image, (select max(t.typename) from phototypes t group by t.typeid) "
                   "from photos p",
                   {}},
        SelectCase{
            "Union", "select photoid, image from photos union all select photoid, image from old_photos", {"UNION"}},
        SelectCase{"CountAsAColumnName", "select p.count, p.image from photos p", {}}),
    [](const ::testing::TestParamInfo<SelectCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- roles

TEST(Roles, InUseAreTheDefaultOnesReachedThroughDefaultGrants)
{
    // As the row comments put it, each grant reads: role, grantee, whether the grantee is itself a
    // role, and whether the role is a default one.
    Roles roles;
    roles.defaultRolesExist = true;
    roles.grants = {
        {"DESK", "PHOTOKEEPER", false, true},   // default, to the user
        {"PHOTO", "DESK", true, true},          // default, to a default role
        {"ARCHIVE", "DESK", true, false},       // not default, to a default role
        {"EVERYONE", "PUBLIC", false, true},    // default, to PUBLIC
        {"ADMIN", "PHOTOKEEPER", false, false}, // not default
        {"OTHER", "CLERK", false, true},        // another user's
    };
    // In the order of the grants as read, a role after the one it is granted to.
    EXPECT_EQ(roles.inUse("PHOTOKEEPER"), (std::vector<std::string>{"DESK", "PHOTO", "EVERYONE"}));
    // ARCHIVE is out because it is not default, though its grantee DESK is in use, and ADMIN
    // because it is not default. OTHER belongs to CLERK and appears in neither list.
    EXPECT_EQ(roles.notInUse("PHOTOKEEPER"), (std::vector<std::string>{"ARCHIVE", "ADMIN"}));
    // Firebird 3: no role is in use without being named.
    roles.defaultRolesExist = false;
    // With defaultRolesExist false, every role reached from PHOTOKEEPER or PUBLIC moves to
    // notInUse, still in grant order, and OTHER stays out of both lists.
    EXPECT_EQ(roles.inUse("PHOTOKEEPER"), std::vector<std::string>{});
    EXPECT_EQ(roles.notInUse("PHOTOKEEPER"),
              (std::vector<std::string>{"DESK", "PHOTO", "ARCHIVE", "EVERYONE", "ADMIN"}));
}

TEST(Roles, CountForRunOnlyWhenInUse)
{
    // Each right reads: privilege, table, column (empty for the whole table), grantee, and whether
    // the grantee is a role. PHOTO is the one default role granted to the user, so its rights
    // count. ADMIN's UPDATE (IMAGE) does not, and UNRELATED is granted to no one here.
    const std::vector<TableRight> held = {
        {"SELECT", "EMPLOYEES", "", "PHOTOKEEPER", false}, {"SELECT", "PERSONS", "", "PHOTO", true},
        {"SELECT", "IMAGES", "", "PHOTO", true},           {"UPDATE", "IMAGES", "IMAGE", "ADMIN", true},
        {"DELETE", "IMAGES", "", "PHOTO", true},           {"DELETE", "PERSONS", "", "UNRELATED", true},
    };
    Roles roles;
    roles.defaultRolesExist = true;
    roles.grants = {{"PHOTO", "PHOTOKEEPER", false, true}, {"ADMIN", "PHOTOKEEPER", false, false}};
    const RightsCheck r = compareRights(held, "PHOTOKEEPER", {}, roles);
    EXPECT_EQ(r.throughRoles, std::vector<std::string>{"PHOTO"});
    ASSERT_EQ(r.missing.size(), 1u);
    // The one missing right is the column update that only the idle role ADMIN holds. The GRANT it
    // suggests names the column in parentheses and the user, and idleRoles names ADMIN as the role
    // that holds it unused.
    EXPECT_EQ(grantStatement(r.missing[0].right), "GRANT UPDATE (IMAGE) ON IMAGES TO USER PHOTOKEEPER;");
    EXPECT_EQ(r.missing[0].idleRoles, std::vector<std::string>{"ADMIN"});
    // More than Run needs: what counts (the role in use), not what an
    // unrelated role holds.
    ASSERT_EQ(r.beyondNeed.size(), 1u);
    // DELETE ON IMAGES counts because PHOTO is in use; UNRELATED's DELETE ON PERSONS is left out.
    EXPECT_EQ(describeRight(r.beyondNeed[0]), "DELETE ON IMAGES");
}

// ---------------------------------------------------------------- the records against the server's answer

// One row that Run writes, and a trigger whose use the records find no
// right on.
struct OneWrite {
    // Builds a plan of one row to write, with Adams's picture shrinking from 60000 to 20000 bytes.
    // The header has one after-update trigger that uses IMAGES_LOG, with no right recorded on that
    // table.
    OneWrite()
    {
        PlannedRow row;
        row.row = 1;
        row.imageId = PictureId::integer(1);
        row.lastName = "Adams";
        row.firstName = "Al";
        row.type = "JPG";
        row.read = true;
        row.reencoded = true;
        row.action = RowAction::Write;
        row.windowPosition = 1;
        row.windowCount = 1;
        row.facts.storedBytes = 60000;
        row.facts.shrunkBytes = 20000;
        plan.rows.push_back(row);
        plan.count = 1;
        header.user = "PHOTOKEEPER";
        TriggerUse use;
        use.name = "IMAGES_LOG";
        use.kind = TriggerUse::Kind::Table;
        ImagesTrigger trigger;
        trigger.name = "IMAGES_AU";
        trigger.firesOn = "after update";
        trigger.uses = {use};
        header.triggers.push_back(trigger);
        // Marks the server as having let Run's update through; a test that clears it leaves the
        // records alone to decide.
        header.updateProbed = true;
    }
    std::string report() const
    {
        std::ostringstream out;
        // assess runs again on every call, so a test that changes the header or the plan
        // afterwards sees the change in the next report.
        writeReport(out, header, assess(header, &plan));
        return out.str();
    }
    ListingPlan plan;
    ReportHeader header;
};

TEST(RecordsAgainstTheServer, AServerThatLetsTheUpdateThroughOutweighsTheRecords)
{
    OneWrite w;
    // With the update probed, the missing right in the records is not taken as a refusal. The run
    // passes with exit status 0, and the report names the gap instead.
    EXPECT_FALSE(expectedRefusal(w.header).has_value()) << "the plan's first write is refused";
    EXPECT_EQ(assess(w.header, &w.plan).exitStatus, 0);
    const std::string report = w.report();
    EXPECT_NE(report.find("            table IMAGES_LOG: the records show no right on it of PHOTOKEEPER or the "
                          "trigger, yet the server lets Run's update through: the records do not tell all\n"),
              std::string::npos)
        << report;
    // A trigger on the table still qualifies the plan: the first write may yet be stopped, and
    // --try-write is named as the way to find out.
    EXPECT_NE(report.find("run now   passes every row: writes 1, keeps 0, passes over 0\n          unless a trigger "
                          "stops its first write (row 1): dwindle-check --try-write tells\n"),
              std::string::npos)
        << report;
}

// Triggers that decide row by row qualify the "run now" line, one or several.
TEST(RecordsAgainstTheServer, TriggersThatDecidePerRowQualifyThePlan)
{
    OneWrite w;
    // Drops IMAGES_AU so that only the two picture-setting triggers below qualify the line.
    w.header.triggers.clear();
    for (const char* name : {"T_FROZEN", "T_SMALL"}) {
        ImagesTrigger trigger;
        trigger.name = name;
        trigger.firesOn = "before update";
        trigger.setsImage = true;
        w.header.triggers.push_back(trigger);
        // After the first push the one trigger is named with the singular verb. After the second,
        // both are joined by "or" and take the plural verb.
        const std::string expected =
            w.header.triggers.size() == 1
                ? "run now   passes every row, unless the trigger T_FROZEN refuses or changes a row (dwindle-check "
                  "--rehearse tells): writes 1, keeps 0, passes over 0\n"
                : "run now   passes every row, unless the triggers T_FROZEN or T_SMALL refuse or change a row "
                  "(dwindle-check --rehearse tells): writes 1, keeps 0, passes over 0\n";
        EXPECT_NE(w.report().find(expected), std::string::npos) << w.report();
    }
}

// Without the server's answer, the plan's first write meets the refusal that
// the records tell (the plan's writer answers it at that row, ListingPlan.h);
// the report then says so, in the records' words.
TEST(RecordsAgainstTheServer, WithoutTheServersAnswerTheRecordsStopTheRun)
{
    OneWrite w;
    // Without the probe the records alone decide, and the missing right becomes the expected
    // refusal.
    w.header.updateProbed = false;
    const std::optional<WriteRefusal> refusal = expectedRefusal(w.header);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_FALSE(refusal->boxText);
    EXPECT_EQ(
        refusal->message,
        "the trigger IMAGES_AU uses table IMAGES_LOG, on which neither PHOTOKEEPER nor the trigger holds a right");

    // The row is set up by hand as the plan's writer leaves it on that refusal: stopped at the
    // write stage with the refusal's message. The refusal itself is kept on the plan.
    PlannedRow& row = w.plan.rows.front();
    row.action = RowAction::Stop;
    row.stage = StopStage::Write;
    row.message = refusal->message;
    w.plan.assumedRefusal = refusal;
    // A stopped row makes the run fail with exit status 1. The report ties the stop to the
    // server's records and points to --try-write for the window's own message.
    EXPECT_EQ(assess(w.header, &w.plan).exitStatus, 1);
    EXPECT_NE(w.report().find("run now   stops at row 1 of 1 (Adams, Al), the window at 1 of 1, at its first write: "
                              "the trigger IMAGES_AU uses table IMAGES_LOG, on which neither PHOTOKEEPER nor the "
                              "trigger holds a right\n          (as the server's records tell; dwindle-check "
                              "--try-write shows the window's message)\n"),
              std::string::npos)
        << w.report();
}

} // namespace
} // namespace dwindle::check
