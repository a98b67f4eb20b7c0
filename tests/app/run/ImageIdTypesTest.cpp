// IMAGES.IMAGEID as HR databases made by hand have it: text ('01' and '1'
// are two pictures, '0002' and ' 3' keep their zeros and blanks), fixed-width
// text, numbers beyond 32 bits, GUIDs; PERSONS.IMAGEID of the same type. The
// plan names every id as the server stores it, and after the program's end
// every IMAGES row holds its own picture: its own re-encoding where the run
// writes, its stored bytes where it keeps, never another row's picture.

#include "RunFixture.h"
#include "tests/support/check/CheckProgram.h"
#include "tools/SiteSql.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dwindle::test {
namespace {

// A person and the picture under its id.
struct KeyedRow {
    std::string lastName;
    std::string imageId; // as the server gives it back: a char column's padding blanks dropped
    bool large = true;   // over 50000 bytes with a smaller re-encoding; otherwise under the limit
};

struct IdCase {
    const char* name;
    std::string idType;         // of IMAGES.IMAGEID and PERSONS.IMAGEID
    std::string idTypeShown;    // as the report names it
    bool textIds;               // the ids are written in quotes
    std::vector<KeyedRow> rows; // in the listing's order (last names)
};

void PrintTo(const IdCase& c, std::ostream* os)
{
    *os << c.name;
}

// '01' and '1' are one number but two pictures; so are '0002' and 2, ' 3'
// and 3.
const std::vector<KeyedRow> kTextRows = {
    {"Adams", "01"}, {"Baker", "1"}, {"Clark", "0002"}, {"Dunn", " 3"}, {"Evans", "4", false}};

const IdCase kVarchar{"Varchar", "varchar(10)", "VARCHAR(10)", true, kTextRows};
const IdCase kChar{"Char", "char(6)", "CHAR(6)", true, kTextRows};
const IdCase kZeroPadded{
    "ZeroPadded", "varchar(10)", "VARCHAR(10)", true, {{"Adams", "000101"}, {"Baker", "000102"}, {"Clark", "000103"}}};
// 4294967297 is 1 in its low 32 bits, Adams's id; 2147483648 is one past the
// largest 32-bit integer.
const IdCase kBigint{
    "Bigint", "bigint", "BIGINT", false, {{"Adams", "1"}, {"Baker", "4294967297"}, {"Clark", "2147483648"}}};
const IdCase kGuid{"Guid",
                   "varchar(36)",
                   "VARCHAR(36)",
                   true,
                   {{"Adams", "3f2504e0-4f89-11d3-9a0c-0305e82c3301"},
                    {"Baker", "21ec2020-3aea-1069-a2dd-08002b30309d"},
                    {"Clark", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"}}};

tools::TestSchema ownTables()
{
    tools::TestSchema schema;
    schema.hrTables = false;
    return schema;
}

class ImageIdTypes : public RunFixture, public ::testing::WithParamInterface<IdCase> {
protected:
    ImageIdTypes() : RunFixture(ownTables()) {}

    // The HR tables with the case's id type, and the rights that the site's
    // SQL file gives photokeeper.
    void makeTables()
    {
        const std::string& id = GetParam().idType;
        db.execute("create table employees (employeeid integer not null primary key)");
        db.execute("create table persons (employeeid integer not null, firstname varchar(40), lastname varchar(40), "
                   "imageid " +
                   id + ")");
        db.execute("create table images (imageid " + id +
                   " not null primary key, image blob sub_type 0, imagetype varchar(10))");
        for (const std::string& grant : tools::grantStatements(tools::siteCreateSqlFile()))
            db.execute(grant);
    }
    std::string literal(const std::string& imageId) const { return GetParam().textIds ? "'" + imageId + "'" : imageId; }
};

std::string withoutPadding(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST_P(ImageIdTypes, ThePlanNamesEveryIdAsStoredAndTheRunWritesEveryPictureUnderItsOwn)
{
    const std::vector<KeyedRow>& rows = GetParam().rows;
    makeTables();
    // Every picture of the case by what it is, and what each row should hold
    // after the run.
    std::vector<std::pair<Bytes, std::string>> known;
    std::map<std::string, std::string> expectedAfter;
    std::vector<std::string> expectedPlan, expectedIds;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const KeyedRow& row = rows[i];
        const int n = static_cast<int>(i) + 1;
        const Bytes stored =
            row.large ? portrait(900 + n, 95, 1.5, 440 + 40 * n, 600 + 40 * n) : portrait(900 + n, 70, 0.6, 200, 260);
        known.emplace_back(stored, row.lastName + "'s stored picture");
        if (row.large) {
            const Bytes shrunk = reencode(stored);
            ASSERT_GT(stored.size(), 50000u);
            ASSERT_LT(shrunk.size(), stored.size()) << row.lastName << "'s picture is one the run writes";
            known.emplace_back(shrunk, row.lastName + "'s re-encoding");
        } else {
            ASSERT_LE(stored.size(), 50000u);
        }
        expectedAfter[row.imageId] = row.lastName + (row.large ? "'s re-encoding" : "'s stored picture");
        expectedPlan.push_back(row.lastName + (row.large ? " write " : " keep not over 50000"));
        expectedIds.push_back(row.lastName + " [" + row.imageId + "]");

        db.addEmployee(n);
        db.execute("insert into persons (employeeid, firstname, lastname, imageid) values (" + std::to_string(n) +
                   ", 'Kim', '" + row.lastName + "', " + literal(row.imageId) + ")");
        db.addImageKeyed(literal(row.imageId), stored);
    }

    // The plan beforehand: each person's action, and the id as stored.
    db.writeSettings(settings.path());
    const CheckResult check = runCheckProgram({"--settings", settings.file("paxtor.ini"), "--tsv", "-"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    std::vector<std::string> plan, ids;
    for (const TsvRow& row : parseTsv(check.out)) {
        plan.push_back(row.at("lastname") + " " + row.at("action") + " " + row.at("message"));
        ids.push_back(row.at("lastname") + " [" + row.at("imageid") + "]");
    }
    EXPECT_EQ(plan, expectedPlan) << check.err;
    EXPECT_EQ(ids, expectedIds);
    EXPECT_TRUE(contains(check.err, "ids       IMAGEID is " + GetParam().idTypeShown +
                                        ": Run writes each picture back "
                                        "under its id as stored"))
        << check.err;

    // The rehearsal writes every picture and reads back the row that the
    // listing read: each holds what was written, and its plan is the same.
    const CheckResult rehearsal =
        runCheckProgram({"--settings", settings.file("paxtor.ini"), "--rehearse", "--tsv", "-"});
    EXPECT_EQ(rehearsal.exitCode, 0) << rehearsal.err;
    EXPECT_FALSE(contains(rehearsal.err, "the server kept other bytes")) << rehearsal.err;
    std::vector<std::string> rehearsed;
    for (const TsvRow& row : parseTsv(rehearsal.out))
        rehearsed.push_back(row.at("lastname") + " " + row.at("action") + " " + row.at("message"));
    EXPECT_EQ(rehearsed, expectedPlan) << rehearsal.err;

    ASSERT_NO_FATAL_FAILURE(connect());
    run();
    EXPECT_TRUE(watcher.boxes().empty()) << boxTexts().front();
    const std::string all = std::to_string(rows.size());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), all + " of " + all);
    exitProgram();

    // What each row holds after the program's end, as a separate connection
    // reads it.
    std::map<std::string, std::string> after;
    for (const auto& row : db.select("select imageid as C0, image as C1 from images")) {
        const Bytes held(row.at(1).begin(), row.at(1).end());
        std::string what = "bytes of no row (" + std::to_string(held.size()) + " bytes)";
        for (const auto& [bytes, name] : known)
            if (bytes == held)
                what = name;
        after[withoutPadding(row.at(0))] = what;
    }
    EXPECT_EQ(after, expectedAfter);
}

INSTANTIATE_TEST_SUITE_P(Ids, ImageIdTypes, ::testing::Values(kVarchar, kChar, kZeroPadded, kBigint, kGuid),
                         [](const ::testing::TestParamInfo<IdCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
