// IMAGEID as text, as HR databases made by hand have it: '01' and '1' are two
// pictures, which the run wrote each under its own id. --id names an id as
// the plan shows it, and the restore puts back the picture of that id alone,
// bound as the server sent it: '01' never reaches the row of '1'.

#include "RestoreFixture.h"
#include "tools/SiteSql.h"

namespace dwindle::test {
namespace {

tools::TestSchema ownTables()
{
    tools::TestSchema schema;
    schema.hrTables = false;
    return schema;
}

class TextIds : public RestoreFixture {
protected:
    TextIds() : RestoreFixture(ownTables()) {}
};

TEST_F(TextIds, OneIdIsRestoredUnderItsOwnTextAlone)
{
    db.execute("create table employees (employeeid integer not null primary key)");
    db.execute("create table persons (employeeid integer not null, firstname varchar(40), lastname varchar(40), "
               "imageid varchar(10))");
    db.execute("create table images (imageid varchar(10) not null primary key, image blob sub_type 0, "
               "imagetype varchar(10))");
    for (const std::string& grant : tools::grantStatements(tools::siteCreateSqlFile()))
        db.execute(grant);
    const Bytes zeroOne = portrait(831, 95, 1.5, 480, 640);
    const Bytes one = portrait(832, 95, 1.5, 520, 680);
    const std::pair<const char*, const Bytes*> rows[] = {{"01", &zeroOne}, {"1", &one}};
    int n = 0;
    for (const auto& [id, bytes] : rows) {
        ++n;
        db.addEmployee(n);
        db.execute("insert into persons (employeeid, firstname, lastname, imageid) values (" + std::to_string(n) +
                   ", 'Kim', '" + (n == 1 ? "Adams" : "Baker") + "', '" + id + "')");
        db.addImageKeyed(std::string("'") + id + "'", *bytes);
    }
    copyThenRun();
    const ImagesRows afterRun = imagesRows(db);
    ASSERT_EQ(bytesUnder(afterRun, "01"), text(reencode(zeroOne)));
    ASSERT_EQ(bytesUnder(afterRun, "1"), text(reencode(one)));

    const CheckResult plan = restore({"--tsv", "-"});
    EXPECT_EQ(decisions(plan), (std::map<std::string, std::string>{{"01", "restorable"}, {"1", "restorable"}}))
        << plan.err;
    const CheckResult applied = restore({"--id", "01", "--apply"});
    EXPECT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_TRUE(contains(applied.out, "named     IMAGEID '01' (Adams, Kim): restorable\n")) << applied.out;
    const ImagesRows after = imagesRows(db);
    EXPECT_EQ(bytesUnder(after, "01"), text(zeroOne));
    EXPECT_EQ(bytesUnder(after, "1"), text(reencode(one))) << "the restore of '01' reached '1'";
}

} // namespace
} // namespace dwindle::test
