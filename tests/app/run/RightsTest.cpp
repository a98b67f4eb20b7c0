// The rights the site's SQL file gives the program's user, as the server holds
// them in a database made with it; and a run without the one UPDATE right.
// Every other suite runs with exactly these rights, which shows they suffice.

#include "RunFixture.h"
#include "tests/support/check/CheckProgram.h"
#include "tests/support/check/ReadOnlyDatabase.h"
#include "tools/TestServer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dwindle::test {
namespace {

class SiteRights : public RunFixture {};

// Read on the three tables, and the picture column alone to change: the
// server's own table of privileges, against the list the site is told.
TEST_F(SiteRights, AreSelectOnTheThreeTablesAndUpdateOfTheImageColumn)
{
    auto rows = db.select("select trim(rdb$privilege) as C0, trim(rdb$relation_name) as C1, "
                          "coalesce(trim(rdb$field_name), '') as C2, rdb$user_type as C3, "
                          "rdb$grant_option as C4 "
                          "from rdb$user_privileges where rdb$user = 'PHOTOKEEPER'");
    std::sort(rows.begin(), rows.end());
    // User type 8 is a user (not a role); no grant option.
    const std::vector<std::vector<std::string>> expected = {
        {"S", "EMPLOYEES", "", "8", "0"},
        {"S", "IMAGES", "", "8", "0"},
        {"S", "PERSONS", "", "8", "0"},
        {"U", "IMAGES", "IMAGE", "8", "0"},
    };
    EXPECT_EQ(rows, expected);
}

// Without the UPDATE right the run reads and shows every row up to the first
// picture it would write back, and stops there with the server's refusal in
// the failure box. Nothing reaches the database: after the program's end
// every picture is, byte for byte, what it was.
TEST_F(SiteRights, WithoutTheUpdateRightTheRunStopsAtTheFirstWriteBackAndWritesNothing)
{
    db.execute("revoke update on images from user photokeeper");
    const Bytes adams = portrait(131, 85, 0.8, 160, 120);
    const Bytes brown = tools::padJpegTo(portrait(132, 90, 1.0, 300, 200), 70000);
    const Bytes clark = tools::padJpegTo(portrait(133, 90, 1.0, 300, 200), 60000);
    ASSERT_LT(adams.size(), 50000u) << "the first row is one the run never writes";
    ASSERT_LT(reencode(brown).size(), brown.size()) << "the second row is one the run writes back";
    db.addPortrait(1, "Al", "Adams", 1, adams);
    db.addPortrait(2, "Bo", "Brown", 2, brown);
    db.addPortrait(3, "Cy", "Clark", 3, clark);

    connect();
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    // The server's own words, as isql-fb prints them for the same update; the
    // failure box ends a message with a full stop. Firebird 4 names the user
    // whose rights it weighed ("-Effective user is PHOTOKEEPER" in its isql).
    EXPECT_EQ(boxTexts(), std::vector<std::string>{
                              tools::testServer().version >= 4
                                  ? "no permission for UPDATE access to TABLE IMAGES\r\nEffective user is PHOTOKEEPER."
                                  : "no permission for UPDATE access to TABLE IMAGES."});
    EXPECT_FALSE(running());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 3");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Brown");

    exitProgram();
    EXPECT_EQ(db.committedImage(1), adams);
    EXPECT_EQ(db.committedImage(2), brown);
    EXPECT_EQ(db.committedImage(3), clark);
}

// Too few rights, and what the check says of them beforehand: the stop it
// reports is the window's own, its failure box word for word and its
// count where it stops; and where the check says the run goes to the end,
// the window's run does, no box shown. Compared to the first line break:
// Firebird 4 sends a permission failure to Firebird 3's client library in
// two lines, the second "unknown ISC error 335545254", which the report
// and the box both carry.
struct TooFewRights {
    const char* name;
    std::vector<std::string> statements; // as SYSDBA, after the site's grants
    bool firebird4Only = false;          // GRANT DEFAULT and SQL SECURITY came with Firebird 4
    bool stops = true;                   // the check says the run stops
};

void PrintTo(const TooFewRights& c, std::ostream* os)
{
    *os << c.name;
}

class RightsAgainstTheWindow : public RunFixture, public ::testing::WithParamInterface<TooFewRights> {};

// The check's "run now" line: where the window stops ("K of M", or empty
// for before its first row) and the failure box's text.
std::pair<std::string, std::string> stopOf(const std::string& report)
{
    const auto at = report.find("run now   ");
    if (at == std::string::npos)
        return {};
    const std::string line = report.substr(at, report.find('\n', at) - at);
    const std::string before = "(the window shows no row): ";
    if (const auto b = line.find(before); b != std::string::npos)
        return {"", line.substr(b + before.size())};
    const std::string window = "the window at ";
    const auto w = line.find(window);
    const auto colon = line.find(": ", w);
    if (w == std::string::npos || colon == std::string::npos)
        return {};
    const std::string position = line.substr(w + window.size(), line.find(',', w) - w - window.size());
    return {position, line.substr(colon + 2)};
}

// A box's text as the report's line gives it: a message of several lines (a
// Firebird 4 refusal's "Effective user is ..." line) on one, its lines
// joined with " / ".
std::string onOneLine(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, " / ");
    return text;
}

TEST_P(RightsAgainstTheWindow, TheCheckGivesTheWindowsStop)
{
    if (GetParam().firebird4Only && tools::testServer().version < 4)
        GTEST_SKIP() << "Firebird 3 has neither default roles nor SQL SECURITY";
    const Bytes adams = portrait(141, 85, 0.8, 160, 120);
    const Bytes brown = tools::padJpegTo(portrait(142, 90, 1.0, 300, 200), 70000);
    const Bytes clark = tools::padJpegTo(portrait(143, 90, 1.0, 300, 200), 60000);
    db.addPortrait(1, "Al", "Adams", 1, adams);
    db.addPortrait(2, "Bo", "Brown", 2, brown);
    db.addPortrait(3, "Cy", "Clark", 3, clark);
    for (const std::string& sql : GetParam().statements)
        db.execute(sql);

    db.writeSettings(settings.path());
    const CheckResult check = runCheckProgram({"--settings", settings.file("paxtor.ini")});
    EXPECT_EQ(check.exitCode, GetParam().stops ? 1 : 0) << check.out << check.err;
    const auto [position, message] = stopOf(check.out);

    connect();
    const std::string progressBefore = caption(labelNamed(*form, "lblProgress"));
    run();
    if (GetParam().stops) {
        ASSERT_FALSE(message.empty()) << check.out;
        ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
        EXPECT_EQ(onOneLine(boxTexts().front()), message) << check.out;
        EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), position.empty() ? progressBefore : position) << check.out;
        exitProgram();
        EXPECT_EQ(db.committedImage(1), adams);
        EXPECT_EQ(db.committedImage(2), brown);
        EXPECT_EQ(db.committedImage(3), clark);
        return;
    }
    EXPECT_NE(check.out.find("run now   passes every row"), std::string::npos) << check.out;
    ASSERT_TRUE(waitUntil([&] { return !running(); }));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "3 of 3");
    exitProgram();
    EXPECT_EQ(db.committedImage(1), adams);
    EXPECT_EQ(db.committedImage(2), afterRun(brown));
    EXPECT_EQ(db.committedImage(3), afterRun(clark));
}

// Every right Run needs granted to PHOTO_ROLE, none to the user.
std::vector<std::string> rightsToRole(const std::string& grantRole)
{
    return {"create role photo_role",
            "grant select on employees to role photo_role",
            "grant select on persons to role photo_role",
            "grant select on images to role photo_role",
            "grant update (image) on images to role photo_role",
            "revoke all on all from user photokeeper",
            grantRole};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RightsAgainstTheWindow,
    ::testing::Values(TooFewRights{"NoUpdate", {"revoke update (image) on images from user photokeeper"}},
                      TooFewRights{"NoSelectOnEmployees", {"revoke select on employees from user photokeeper"}},
                      TooFewRights{"NoSelectOnImages", {"revoke select on images from user photokeeper"}},
                      TooFewRights{"NoRightsAtAll", {"revoke all on all from user photokeeper"}},
                      TooFewRights{"ATriggerWithoutItsRights",
                                   {"create table images_log (imageid integer)",
                                    "create trigger images_au for images after update as begin "
                                    "insert into images_log (imageid) values (new.imageid); end"}},
                      TooFewRights{"ATriggerRaisingAnExceptionWithoutUsage",
                                   {"create exception e_picture_too_small 'the picture is under 12 KB'",
                                    "create trigger t_small for images before update as begin "
                                    "if (octet_length(new.image) < 12000) then exception e_picture_too_small; end"}},
                      TooFewRights{"ImagesAJoinView",
                                   {"create table photos (photoid integer not null, image blob sub_type 0, "
                                    "typeid integer)",
                                    "create table phototypes (typeid integer not null, typename varchar(10))",
                                    "insert into phototypes values (1, 'JPG')",
                                    "insert into photos select imageid, image, 1 from images", "drop table images",
                                    "create view images (imageid, image, imagetype) as select p.photoid, p.image, "
                                    "t.typename from photos p join phototypes t on t.typeid = p.typeid",
                                    "grant select, update (image) on images to user photokeeper"}},
                      TooFewRights{"ARoleThatIsNotDefault", rightsToRole("grant photo_role to user photokeeper")},
                      TooFewRights{"ADefaultRole", rightsToRole("grant default photo_role to user photokeeper"), true,
                                   false},
                      TooFewRights{"ADefinerTriggerWithoutTheUsersRights",
                                   {"create table images_log (imageid integer)",
                                    "create trigger images_au for images after update sql security definer as "
                                    "begin insert into images_log (imageid) values (new.imageid); end"},
                                   true,
                                   false}),
    [](const ::testing::TestParamInfo<TooFewRights>& p) { return std::string(p.param.name); });

// A database set read-only (gfix -mode read_only): the check's read-only
// transaction never meets it, the window's first write does; the check reads
// the mode and gives the window's stop.
TEST_F(SiteRights, AReadOnlyDatabaseStopsTheWindowWhereTheCheckSays)
{
    const Bytes adams = portrait(151, 85, 0.8, 160, 120);
    const Bytes brown = tools::padJpegTo(portrait(152, 90, 1.0, 300, 200), 70000);
    db.addPortrait(1, "Al", "Adams", 1, adams);
    db.addPortrait(2, "Bo", "Brown", 2, brown);
    ReadOnlyDatabase readOnly(db);

    db.writeSettings(settings.path());
    const CheckResult check = runCheckProgram({"--settings", settings.file("paxtor.ini")});
    EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
    const auto [position, message] = stopOf(check.out);
    EXPECT_EQ(position, "2 of 2") << check.out;

    connect();
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    // The server's words as isql-fb prints them for an update there, with
    // the box's full stop.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"attempted update on read-only database."});
    EXPECT_EQ(boxTexts().front(), message) << check.out;
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), position);
    exitProgram();
    EXPECT_EQ(db.committedImage(1), adams);
    EXPECT_EQ(db.committedImage(2), brown);
}

} // namespace
} // namespace dwindle::test
