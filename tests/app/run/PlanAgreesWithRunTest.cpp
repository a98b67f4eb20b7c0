// dwindle-check's plan against what the window's run then does on the same
// database: the written rows hold, after the program's end, re-encodings of
// the planned size; the kept and passed rows are unchanged; the run stops at
// the first planned stop with the planned message.

#include "RunFixture.h"
#include "tests/support/check/CheckProgram.h"

#include <algorithm>

namespace dwindle::test {
namespace {

class PlanAndRun : public RunFixture {
protected:
    PlanAndRun() : RunFixture(tools::ImageTypeColumn::Varchar10, "UTF8") {}
};

TEST_F(PlanAndRun, TheRunDoesWhatThePlanSaysRowForRow)
{
    const std::vector<MixedRow> rows = addMixedRows(db);
    db.writeSettings(settings.path());
    const CheckResult check = runCheckProgram({"--settings", settings.file("paxtor.ini"), "--tsv", "-"});
    ASSERT_EQ(check.exitCode, 1) << check.err;
    const std::vector<TsvRow> plan = parseTsv(check.out);
    ASSERT_EQ(plan.size(), rows.size());
    const auto firstStop =
        std::find_if(plan.begin(), plan.end(), [](const TsvRow& r) { return r.at("action") == "stop"; });
    ASSERT_NE(firstStop, plan.end());
    const auto handledToStop =
        std::count_if(plan.begin(), firstStop + 1, [](const TsvRow& r) { return r.at("action") != "pass"; });

    connect();
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    EXPECT_EQ(boxTexts().front(), firstStop->at("message"));
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")),
              std::to_string(handledToStop) + " of " + std::to_string(rows.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), firstStop->at("lastname"));

    exitProgram();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].lastName);
        const std::optional<Bytes> held = db.committedImage(static_cast<std::int32_t>(i + 1));
        ASSERT_TRUE(held.has_value());
        const bool beforeStop = plan.begin() + static_cast<std::ptrdiff_t>(i) < firstStop;
        if (beforeStop && plan[i].at("action") == "write") {
            EXPECT_NE(*held, rows[i].bytes);
            EXPECT_EQ(std::to_string(held->size()), plan[i].at("shrunk_bytes"));
        } else {
            EXPECT_EQ(*held, rows[i].bytes);
        }
    }
}

// Two persons sharing one picture, the second row right after the first or
// thousands of rows later. Which bytes the run reads at the second row
// depends on the server: rows fetched with the first (the client fetches
// them in batches) carry the stored picture, rows fetched after its write the
// re-encoding. Either way the run writes the picture once, at the first row,
// as the plan says; an audit trigger counts the writes as the server sees
// them.
struct SharedCase {
    const char* name;
    int between; // rows of another type between the two persons
};

void PrintTo(const SharedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SharedPicture : public RunFixture, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(SharedPicture, IsWrittenOnceAsThePlanSays)
{
    const Bytes stored = portrait(401, 92, 1.2, 1200, 1600);
    const Bytes once = reencode(stored);
    const Bytes twice = reencode(once);
    ASSERT_GT(once.size(), 50000u);
    ASSERT_LT(twice.size(), once.size()) << "a second re-encoding would be written too: the fixture shows the fault";
    db.execute("create table images_log (imageid integer)");
    db.execute("create trigger images_au for images after update as begin "
               "insert into images_log (imageid) values (new.imageid); end");
    db.execute("grant insert on images_log to trigger images_au");
    db.setAutoCommit(false);
    db.addPortrait(1, "Al", "Adams", 1, stored);
    for (int i = 0; i < GetParam().between; ++i)
        db.addPortrait(1000 + i, "Pat", "M" + std::to_string(100000 + i), 1000 + i, Bytes(8, 1), "TXT");
    db.addEmployee(2);
    db.addPerson(2, "Zoe", "Zulu", 1);
    db.setAutoCommit(true);

    db.writeSettings(settings.path());
    const CheckResult check = runCheckProgram({"--settings", settings.file("paxtor.ini"), "--tsv", "-"});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    const std::vector<TsvRow> plan = parseTsv(check.out);
    ASSERT_EQ(plan.size(), static_cast<std::size_t>(GetParam().between) + 2);
    EXPECT_EQ(plan.front().at("action"), "write");
    EXPECT_EQ(plan.back().at("action"), "keep");
    EXPECT_EQ(plan.back().at("message"), "shared");
    EXPECT_NE(check.err.find("shared    IMAGEID 1 shows for Adams, Al (row 1); Zulu, Zoe (row " +
                             std::to_string(GetParam().between + 2) +
                             "): Run writes it once, at row 1, and keeps it at the later rows\n"),
              std::string::npos)
        << check.err;

    connect();
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    exitProgram();
    EXPECT_EQ(db.select("select imageid as C0, count(*) as C1 from images_log group by imageid"),
              (std::vector<std::vector<std::string>>{{"1", "1"}}))
        << "the run wrote the picture as often as the plan said";
    EXPECT_EQ(db.committedImage(1), once);
}

INSTANTIATE_TEST_SUITE_P(Rows, SharedPicture,
                         ::testing::Values(SharedCase{"NextToEachOther", 0}, SharedCase{"ThousandsApart", 3000}),
                         [](const ::testing::TestParamInfo<SharedCase>& p) { return std::string(p.param.name); });

// A database file named with letters beyond ASCII and a blank, as a site
// names it in the server's data folder: the window connects and runs, and
// dwindle-check reaches it whatever the desk's language, as the window does
// (the client library converts the path from the program's character
// types: Qt gives the window UTF-8 ones even in the C locale).
class PathBeyondAscii : public RunFixture {
protected:
    PathBeyondAscii() : RunFixture(schema()) {}
    static tools::TestSchema schema()
    {
        tools::TestSchema s;
        s.fileSuffix = " Größe";
        return s;
    }
};

TEST_F(PathBeyondAscii, TheCheckReachesTheDatabaseAsTheWindowDoes)
{
    const Bytes stored = portrait(701, 95, 1.5, 480, 640);
    db.addPortrait(1, "Al", "Adams", 1, stored);
    db.writeSettings(settings.path());
    for (const char* lang : {"C.UTF-8", "C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(lang);
        const CheckResult check =
            runCheckProgram({"--settings", settings.file("paxtor.ini")},
                            {{"LANG", lang}, {"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("run now   passes every row: writes 1, keeps 0, passes over 0\n"), std::string::npos)
            << check.out << check.err;
    }

    connect();
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "1 of 1");
    exitProgram();
    EXPECT_EQ(db.committedImage(1), reencode(stored));
}

} // namespace
} // namespace dwindle::test
