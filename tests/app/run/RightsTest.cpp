// The rights the site's SQL file gives the program's user, as the server holds
// them in a database made with it; and a run without the one UPDATE right.
// Every other suite runs with exactly these rights, which shows they suffice.

#include "RunFixture.h"
#include "tests/support/check/CheckProgram.h"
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
// count where it stops.
struct TooFewRights {
    const char* name;
    std::vector<std::string> statements; // as SYSDBA, after the site's grants
};

void PrintTo(const TooFewRights& c, std::ostream* os)
{
    *os << c.name;
}

class RightsAgainstTheWindow : public RunFixture, public ::testing::WithParamInterface<TooFewRights> {};

// The end of the report's line that starts at `at`: its first line feed
// that is not the end of a CR LF, which joins the lines of a message of
// several (a Firebird 4 refusal's "Effective user is ..." line).
std::size_t lineEnd(const std::string& report, std::size_t at)
{
    auto end = report.find('\n', at);
    while (end != std::string::npos && end > at && report[end - 1] == '\r')
        end = report.find('\n', end + 1);
    return end;
}

// The check's "run now" line: where the window stops ("K of M", or empty
// for before its first row) and the failure box's text.
std::pair<std::string, std::string> stopOf(const std::string& report)
{
    const auto at = report.find("run now   ");
    if (at == std::string::npos)
        return {};
    const std::string line = report.substr(at, lineEnd(report, at) - at);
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

TEST_P(RightsAgainstTheWindow, TheCheckGivesTheWindowsStop)
{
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
    EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
    const auto [position, message] = stopOf(check.out);
    ASSERT_FALSE(message.empty()) << check.out;

    connect();
    const std::string progressBefore = caption(labelNamed(*form, "lblProgress"));
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    EXPECT_EQ(boxTexts().front(), message) << check.out;
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), position.empty() ? progressBefore : position) << check.out;

    exitProgram();
    EXPECT_EQ(db.committedImage(1), adams);
    EXPECT_EQ(db.committedImage(2), brown);
    EXPECT_EQ(db.committedImage(3), clark);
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
                                    "insert into images_log (imageid) values (new.imageid); end"}}),
    [](const ::testing::TestParamInfo<TooFewRights>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
