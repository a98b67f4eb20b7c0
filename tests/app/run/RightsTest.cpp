// The rights the site's SQL file gives the program's user, as the server holds
// them in a database made with it; and a run without the one UPDATE right.
// Every other suite runs with exactly these rights, which shows they suffice.

#include "RunFixture.h"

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
    // failure box ends a message with a full stop.
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"no permission for UPDATE access to TABLE IMAGES."});
    EXPECT_FALSE(running());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 3");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Brown");

    exitProgram();
    EXPECT_EQ(db.committedImage(1), adams);
    EXPECT_EQ(db.committedImage(2), brown);
    EXPECT_EQ(db.committedImage(3), clark);
}

} // namespace
} // namespace dwindle::test
