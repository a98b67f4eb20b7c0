// Several IMAGES rows under one IMAGEID: an HR application that keeps a
// portrait's history (the key IMAGEID, VERSION), and a table without a key
// that took uploads twice. The listing joins every row of the id, and the
// update by IMAGEID writes every row of it: a re-encoding made from one row
// must never land on a row that holds other bytes. The plan says beforehand
// which rows the run keeps and why; after the program's end every row that
// the run did not re-encode is byte for byte as stored, and a picture stored
// twice with the same bytes is shrunk in both rows.

#include "RunFixture.h"
#include "tests/support/check/CheckProgram.h"

#include <algorithm>
#include <map>

namespace dwindle::test {
namespace {

struct SchemaCase {
    const char* name;
    // Run on the HR tables before the rows go in; the test database's IMAGES
    // has no key of its own.
    std::vector<std::string> ddl;
};

void PrintTo(const SchemaCase& c, std::ostream* os)
{
    *os << c.name;
}

const SchemaCase kVersioned{
    "VersionsUnderOneKey",
    {"alter table images add version integer default 0 not null",
     // The application numbers each new upload of an id.
     "create trigger images_version for images before insert as begin "
     "new.version = (select coalesce(max(version), 0) + 1 from images where imageid = new.imageid); end",
     "alter table images add constraint images_key primary key (imageid, version)"}};
const SchemaCase kWithoutKey{"NoKey", {}};

class SeveralPictures : public RunFixture, public ::testing::WithParamInterface<SchemaCase> {};

// The IMAGES rows as the server holds them after commit: id and bytes, in
// a stable order.
std::vector<std::pair<std::string, std::string>> imagesRows(const tools::TestDatabase& db)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : db.select("select imageid as C0, image as C1 from images"))
        rows.emplace_back(row.at(0), row.at(1));
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST_P(SeveralPictures, TheRunWritesNoPictureOverAnotherAndThePlanSaysSo)
{
    for (const std::string& sql : GetParam().ddl)
        db.execute(sql);
    const Bytes earlier = portrait(501, 95, 1.5, 1200, 1600); // the 2015 portrait
    const Bytes later = portrait(502, 95, 1.5, 800, 1000);    // the one uploaded since
    const Bytes pngOriginal = tools::randomBytes(300000, 503);
    const Bytes small = portrait(504, 70, 0.6, 200, 260);
    const Bytes alone = portrait(505, 95, 1.5, 480, 640);
    const Bytes twice = portrait(506, 95, 1.5, 480, 640);
    ASSERT_LT(small.size(), 50000u);
    for (const Bytes* b : {&earlier, &later, &alone, &twice})
        ASSERT_LT(reencode(*b).size(), b->size()) << "every large picture is one the run would write alone";

    db.setAutoCommit(false);
    db.addPortrait(1, "Al", "Adams", 1, earlier);
    db.addImage(1, later, "JPG");
    db.addPortrait(2, "Bo", "Brown", 2, pngOriginal, "PNG");
    db.addImage(2, later, "JPG");
    db.addPortrait(3, "Cy", "Clark", 3, small);
    db.addImage(3, earlier, "JPG");
    db.addPortrait(4, "Di", "Dunn", 4, alone);
    // The same upload twice: one re-encoding over both rows loses nothing.
    db.addPortrait(5, "Ed", "Evans", 5, twice);
    db.addImage(5, twice, "JPG");
    // No picture yet in one row: nothing is other bytes too.
    db.addPortrait(6, "Fy", "Fox", 6, alone);
    db.addImage(6, std::nullopt, std::nullopt);
    db.setAutoCommit(true);
    const auto before = imagesRows(db);

    // The plan beforehand: per person, the actions and reasons of its rows
    // (the rows of one person come in the server's order).
    db.writeSettings(settings.path());
    const CheckResult check = runCheckProgram({"--settings", settings.file("paxtor.ini"), "--tsv", "-"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    std::map<std::string, std::vector<std::string>> planned;
    for (const TsvRow& row : parseTsv(check.out))
        planned[row.at("lastname")].push_back(row.at("action") + " " + row.at("message"));
    for (auto& [person, rows] : planned)
        std::sort(rows.begin(), rows.end());
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Adams", {"keep several pictures", "keep several pictures"}},
        {"Brown", {"keep several pictures", "pass "}},
        {"Clark", {"keep several pictures", "keep several pictures"}},
        {"Dunn", {"write "}},
        {"Evans", {"keep shared", "write "}},
        {"Fox", {"keep several pictures", "pass "}},
    };
    EXPECT_EQ(planned, expected);
    for (const char* line : {"several   IMAGEID 1 holds different pictures in IMAGES, at rows 1 (Adams, Al, \"JPG\", ",
                             "          IMAGEID 2 holds different pictures in IMAGES, at rows 3 (Brown, Bo, ",
                             "          IMAGEID 3 holds different pictures in IMAGES, at rows 5 (Clark, Cy, \"JPG\", "})
        EXPECT_NE(check.err.find(line), std::string::npos) << line << "\n" << check.err;
    EXPECT_NE(check.err.find("run now   passes every row: writes 2, keeps 7, passes over 2\n"), std::string::npos)
        << check.err;

    connect();
    run();
    EXPECT_TRUE(watcher.boxes().empty()) << boxTexts().front();
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "11 of 11");
    exitProgram();

    auto after = before;
    for (auto& [id, bytes] : after)
        if (id == "4" || id == "5")
            bytes = text(reencode(Bytes(bytes.begin(), bytes.end())));
    std::sort(after.begin(), after.end());
    EXPECT_TRUE(imagesRows(db) == after) << "a row holds other bytes than the run should have left";
}

INSTANTIATE_TEST_SUITE_P(Schemas, SeveralPictures, ::testing::Values(kVersioned, kWithoutKey),
                         [](const ::testing::TestParamInfo<SchemaCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle::test
