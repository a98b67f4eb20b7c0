// The window's connection and statements as the server sees them: its
// monitoring tables, read as SYSDBA while the window is connected and has
// run, and a database of dialect 1, in which the window connects and runs.

#include "RunFixture.h"
#include "tools/HrDatabase.h"

#include <algorithm>

namespace dwindle::test {
namespace {

// The statement texts as the server receives them: the lines joined with line
// breaks, the parameters as the client's "?" markers.
const std::vector<std::string> kStatementTexts = {
    "select\n"
    "  count(*) as EmpCount\n"
    "from\n"
    "  employees e inner join persons p on e.employeeid=p.employeeid\n"
    "              inner join images i on p.imageid=i.imageid",

    "select\n"
    "  p.firstname,\n"
    "  p.lastname,\n"
    "  e.employeeid,\n"
    "  i.imageid,\n"
    "  i.image,\n"
    "  i.imagetype\n"
    "from\n"
    "  employees e inner join persons p on e.employeeid=p.employeeid\n"
    "              inner join images i on p.imageid=i.imageid\n"
    "order by \n"
    "  p.lastname,\n"
    "  p.firstname",

    "update IMAGES set\n"
    "  IMAGE = ?\n"
    "where\n"
    "  IMAGEID = ?",

    // The ids that the run must not write: several different pictures.
    "select distinct\n"
    "  a.imageid as ImageId\n"
    "from\n"
    "  images a inner join images b on a.imageid=b.imageid and a.rdb$db_key<>b.rdb$db_key\n"
    "where\n"
    "  a.image is distinct from b.image",
};

// A text with CR LF line breaks read as one with LF alone.
std::string withLineFeeds(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

class ServerView : public RunFixture {};

// After Connect and a run that wrote one picture, the window's attachment is
// photokeeper's, without role or character set, and its four prepared
// statements carry exactly the fixed texts.
TEST_F(ServerView, AttachmentUserRoleCharacterSetAndStatementTexts)
{
    const Bytes stored = tools::padJpegTo(portrait(111, 90, 1.0, 120, 90), 50001);
    db.addPortrait(1, "Al", "Adams", 1, stored);
    connect();
    run();
    ASSERT_TRUE(watcher.boxes().empty());

    const auto attachments = db.select(
        "select a.mon$attachment_id as C0, trim(a.mon$user) as C1, trim(a.mon$role) as C2, "
        "trim(c.rdb$character_set_name) as C3 "
        "from mon$attachments a join rdb$character_sets c on c.rdb$character_set_id = a.mon$character_set_id "
        "where a.mon$attachment_id <> current_connection and a.mon$system_flag = 0 and a.mon$user <> 'SYSDBA'");
    ASSERT_EQ(attachments.size(), 1u) << "one attachment besides SYSDBA's: the window's";
    EXPECT_EQ(attachments[0][1], "PHOTOKEEPER");
    EXPECT_EQ(attachments[0][2], "NONE") << "no role";
    EXPECT_EQ(attachments[0][3], "NONE") << "no character set";

    const auto statements =
        db.select("select mon$sql_text as C0 from mon$statements where mon$attachment_id = " + attachments[0][0]);
    std::vector<std::string> texts;
    for (const auto& row : statements)
        texts.push_back(withLineFeeds(row[0]));
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> expected = kStatementTexts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
}

// ---------------------------------------------------------------- dialect 1

class DialectOne : public RunFixture {
protected:
    DialectOne() : RunFixture(tools::ImageTypeColumn::Varchar10, {}, 1) {}
};

// Connect settles on the database's dialect, and a whole run works in it:
// the pictures are listed, counted, re-encoded and written back.
TEST_F(DialectOne, ConnectLowersTheDialectAndARunWorksInIt)
{
    const Bytes large = tools::padJpegTo(portrait(121, 90, 1.0, 120, 90), 50001);
    const Bytes small = portrait(122, 85, 0.5, 100, 100);
    ASSERT_LT(small.size(), 50000u);
    db.addPortrait(1, "Al", "Adams", 1, large);
    db.addPortrait(2, "Bo", "Brown", 2, small);
    db.addPortrait(3, "Cy", "Clark", 3, small, "PNG");

    connect();
    EXPECT_EQ(TfrmDwindleTestAccess::dbPaxtor(*form)->SQLDialect(), 1);
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "3 of 3");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Brown");
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxSize")), "50001");

    exitProgram();
    EXPECT_EQ(db.committedImage(1), reencode(large));
    EXPECT_EQ(db.committedImage(2), small);
}

} // namespace
} // namespace dwindle::test
