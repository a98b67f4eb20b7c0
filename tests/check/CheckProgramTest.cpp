// dwindle-check as a site runs it, against the real server: its plan row by
// row, its exit status, what it leaves in the database, and the server's view
// of its one transaction.

#include "tests/support/check/CheckProgram.h"
#include "tests/support/reference/ReferenceCodec.h"
#include "tools/JpegFixtures.h"
#include "tools/Portrait.h"
#include "tools/TestDatabase.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace dwindle::test {
namespace {

std::vector<std::string> settingsArgs(const tools::TempDir& dir)
{
    return {"--settings", dir.file("paxtor.ini")};
}

class Plan : public ::testing::Test {
protected:
    Plan() : db(tools::ImageTypeColumn::Varchar10, "UTF8") {}
    tools::TestDatabase db;
    tools::TempDir settings;
};

// Each row's action and sizes as the run decides them, worked out here from
// the reference codec (djpeg and cjpeg) and the rule: over 50000 bytes and a
// smaller re-encoding is written.
TEST_F(Plan, EveryListingRowIsPlannedAsTheRunDecidesIt)
{
    const std::vector<MixedRow> rows = addMixedRows(db);
    db.writeSettings(settings.path());
    std::vector<std::string> args = settingsArgs(settings);
    args.insert(args.end(), {"--tsv", "-"});
    const CheckResult result = runCheckProgram(args);
    EXPECT_EQ(result.exitCode, 1) << result.err;

    const std::vector<TsvRow> plan = parseTsv(result.out);
    ASSERT_EQ(plan.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MixedRow& row = rows[i];
        const TsvRow& line = plan[i];
        SCOPED_TRACE(row.lastName);
        EXPECT_EQ(line.at("row"), std::to_string(i + 1));
        EXPECT_EQ(line.at("imageid"), std::to_string(i + 1));
        EXPECT_EQ(line.at("lastname"), row.lastName);
        EXPECT_EQ(line.at("firstname"), row.firstName);
        EXPECT_EQ(line.at("type"), row.type);
        if (row.type != "JPG") {
            EXPECT_EQ(line.at("action"), "pass");
            EXPECT_EQ(line.at("stored_bytes"), "");
            EXPECT_EQ(line.at("shrunk_bytes"), "");
            continue;
        }
        EXPECT_EQ(line.at("stored_bytes"), std::to_string(row.bytes.size()));
        if (row.lastName == "Evans" || row.lastName == "Fox") {
            EXPECT_EQ(line.at("action"), "stop");
            EXPECT_EQ(line.at("message"), "JPEG error #53.");
            EXPECT_EQ(line.at("shrunk_bytes"), "");
            continue;
        }
        const Bytes shrunk = referenceShrink(row.bytes, 40, false);
        EXPECT_EQ(line.at("shrunk_bytes"), std::to_string(shrunk.size()));
        const bool over = row.bytes.size() > 50000;
        const bool written = over && shrunk.size() < row.bytes.size();
        EXPECT_EQ(line.at("action"), written ? "write" : "keep");
        // A kept row gives its reason.
        EXPECT_EQ(line.at("message"), written ? "" : over ? "not smaller" : "not over 50000");
    }
    // The fixture holds each case: a write, a keep under the limit, a keep
    // over it, two stops.
    auto count = [&](const char* action) {
        return std::count_if(plan.begin(), plan.end(), [&](const TsvRow& r) { return r.at("action") == action; });
    };
    EXPECT_GE(count("write"), 2);
    EXPECT_GE(count("keep"), 2);
    EXPECT_EQ(count("stop"), 2);

    // The report, on standard error beside the plan: the first stop, in the
    // listing's numbers and the window's (rows 1 to 5 are all typed "JPG"),
    // and the stopping rows told by what their bytes are.
    EXPECT_NE(result.err.find("stops at row 5 of 9 (Evans, Eve), the window at 5 of 9: JPEG error #53."),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("PNG ("), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("unknown ("), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\"JPG \" is not exactly \"JPG\""), std::string::npos) << result.err;
}

// The database before and after the check, and its transaction as the server
// lists it while the check reads: read-only.
TEST_F(Plan, ChangesNothingAndReadsInAReadOnlyTransaction)
{
    std::vector<MixedRow> rows = addMixedRows(db);
    // Enough rows that the check is still reading while the server is asked.
    const int extra = 80;
    db.setAutoCommit(false);
    for (int i = 0; i < extra; ++i) {
        const auto id = static_cast<std::int32_t>(rows.size() + 1 + i);
        db.addPortrait(id, "Pat", "Zed" + std::to_string(1000 + i), id, rows[0].bytes);
    }
    db.commit();
    const auto total = static_cast<std::int32_t>(rows.size()) + extra;
    std::vector<std::optional<Bytes>> before;
    for (std::int32_t id = 1; id <= total; ++id)
        before.push_back(db.committedImage(id));
    db.writeSettings(settings.path());

    QProcess check;
    check.start(QStringLiteral(DWINDLE_CHECK_PROGRAM),
                {QStringLiteral("--settings"), QString::fromStdString(settings.file("paxtor.ini")),
                 QStringLiteral("--jobs"), QStringLiteral("1")});
    ASSERT_TRUE(check.waitForStarted());
    std::vector<std::string> readOnlyFlags;
    while (check.state() != QProcess::NotRunning) {
        for (const auto& r : db.select("select t.mon$read_only as C0 from mon$transactions t"
                                       " join mon$attachments a on a.mon$attachment_id = t.mon$attachment_id"
                                       " where a.mon$remote_pid = " +
                                       std::to_string(check.processId())))
            readOnlyFlags.push_back(r.at(0));
        check.waitForFinished(5);
    }
    check.waitForFinished();
    EXPECT_EQ(check.exitCode(), 1) << check.readAllStandardError().toStdString();
    ASSERT_FALSE(readOnlyFlags.empty()) << "the server never listed the check's transaction";
    EXPECT_TRUE(std::all_of(readOnlyFlags.begin(), readOnlyFlags.end(), [](const std::string& f) { return f == "1"; }));

    for (std::int32_t id = 1; id <= total; ++id)
        EXPECT_EQ(db.committedImage(id), before[static_cast<std::size_t>(id - 1)]) << "picture " << id;
}

// The settings file as a site writes it by hand, the section "[Paxtor]" and
// the keys in other letter case with blanks around them, read as the window
// reads it; and --try-write on a database without triggers says what it
// tried.
TEST_F(Plan, ReadsTheSettingsAsTheWindowDoesAndTellsWhatItsTrialWrote)
{
    const Bytes large = tools::makePortrait(31, 95, 1.5, 480, 640);
    db.addPortrait(1, "Al", "Adams", 1, tools::makePortrait(32, 85, 0.8, 160, 120));
    db.addPortrait(2, "Bo", "Brown", 2, large);
    {
        std::ofstream file(settings.file("paxtor.ini"), std::ios::binary);
        file << "; written by hand\n[other]\nserver=nowhere.invalid\n\n[Paxtor]\n  Server = "
             << tools::testServer().address << "  \npAtH=" << db.path() << "\n";
    }
    std::vector<std::string> args = settingsArgs(settings);
    args.push_back("--try-write");
    const CheckResult result = runCheckProgram(args);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("triggers  none on IMAGES that an update fires\n"
                              "          --try-write: the first write goes through (row 2, rolled back)\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(db.committedImage(2), large) << "the trial was rolled back";
}

// A picture typed "JPG" that holds no bytes, and one that is NULL: the run
// stops at each alike, and the table of stops tells them apart.
TEST_F(Plan, TheStopTableTellsANullPictureFromAnEmptyOne)
{
    db.addPortrait(1, "Al", "Adams", 1, Bytes{});
    db.addEmployee(2);
    db.addPerson(2, "Bo", "Brown", 2);
    db.addImage(2, std::nullopt, "JPG");
    ASSERT_EQ(db.select("select count(*) as C0 from images where image is null"),
              (std::vector<std::vector<std::string>>{{"1"}}));
    db.writeSettings(settings.path());
    const CheckResult result = runCheckProgram(settingsArgs(settings));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    std::vector<std::string> table;
    std::istringstream lines(result.out.substr(result.out.find("\nrows that stop the run\n")));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  1 ", 0) == 0 || line.rfind("  2 ", 0) == 0)
            table.push_back(line);
    ASSERT_EQ(table.size(), 2u) << result.out;
    EXPECT_TRUE(table[0].find("Adams") != std::string::npos && table[0].size() > 15 &&
                table[0].substr(table[0].size() - 15) == "empty (0 bytes)")
        << table[0];
    EXPECT_TRUE(table[1].find("Brown") != std::string::npos && table[1].substr(table[1].size() - 6) == "  NULL")
        << table[1];
}

// ---------------------------------------------------------------- names

// Names in columns of set NONE typed on a Russian Windows desk (Windows-1251
// bytes, written by hand from its chart): the plan and the report give them
// as a desk of the user's language shows them, the language being the one
// the C library takes for character types (LC_ALL, then LC_CTYPE, then LANG).
TEST(DeskLanguage, NamesOfSetNoneReadInItsCodePage)
{
    tools::TestDatabase db; // names of set NONE
    tools::TempDir settings;
    db.addPortrait(1, "\xC8\xE2\xE0\xED", "\xC8\xE2\xE0\xED\xEE\xE2", 1, Bytes(600, 0x42)); // stops the run
    db.writeSettings(settings.path());
    std::vector<std::string> args = settingsArgs(settings);
    args.insert(args.end(), {"--tsv", "-"});

    struct Case {
        const char* label;
        EnvironmentChanges environment;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"LANG Russian",
         {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", "ru_RU.UTF-8"}},
         "Иван",
         "Иванов"},
        {"LC_ALL Russian over LANG English",
         {{"LC_ALL", "ru_RU.UTF-8"}, {"LC_CTYPE", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}},
         "Иван",
         "Иванов"},
        {"LC_CTYPE Russian over LANG English",
         {{"LC_ALL", std::nullopt}, {"LC_CTYPE", "ru_RU.UTF-8"}, {"LANG", "en_US.UTF-8"}},
         "Иван",
         "Иванов"},
        // A Western desk reads the same bytes as Windows-1252, as the site saw them.
        {"LANG English",
         {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", "en_US.UTF-8"}},
         "Èâàí",
         "Èâàíîâ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CheckResult result = runCheckProgram(args, c.environment);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        const std::vector<TsvRow> plan = parseTsv(result.out);
        ASSERT_EQ(plan.size(), 1u) << result.out;
        EXPECT_EQ(plan[0].at("firstname"), c.first);
        EXPECT_EQ(plan[0].at("lastname"), c.last);
        EXPECT_EQ(plan[0].at("action"), "stop");
        const std::string stop = std::string("stops at row 1 of 1 (") + c.last + ", " + c.first + ")";
        EXPECT_NE(result.err.find(stop), std::string::npos) << result.err;
    }
}

// ---------------------------------------------------------------- rights

struct RightsCase {
    const char* name;
    std::vector<std::string> statements; // run as SYSDBA after the grants the test databases get
    int exitCode;
    std::vector<std::string> reportLines; // each must appear in the report
};

void PrintTo(const RightsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Rights : public ::testing::TestWithParam<RightsCase> {};

TEST_P(Rights, AreComparedWithWhatRunNeeds)
{
    tools::TestDatabase db;
    tools::TempDir settings;
    db.addPortrait(1, "Al", "Adams", 1, tools::makeJpeg(tools::JpegRecipe{}));
    for (const std::string& sql : GetParam().statements)
        db.execute(sql);
    db.writeSettings(settings.path());
    const CheckResult result = runCheckProgram(settingsArgs(settings));
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out << result.err;
    for (const std::string& line : GetParam().reportLines)
        EXPECT_NE(result.out.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << result.out;
}

INSTANTIATE_TEST_SUITE_P(Table, Rights,
                         ::testing::Values(RightsCase{"Enough", {}, 0, {"rights    enough for Run\n"}},
                                           RightsCase{"NoUpdate",
                                                      {"revoke update on images from user photokeeper",
                                                       "revoke update (image) on images from user photokeeper"},
                                                      1,
                                                      {"GRANT UPDATE (IMAGE) ON IMAGES TO USER PHOTOKEEPER;"}},
                                           RightsCase{"NoSelectOnPersons",
                                                      {"revoke select on persons from user photokeeper"},
                                                      1,
                                                      {"GRANT SELECT ON PERSONS TO USER PHOTOKEEPER;"}},
                                           RightsCase{"DeleteBeyondNeed",
                                                      {"grant delete on images to user photokeeper"},
                                                      0,
                                                      {"          more than Run needs on IMAGES: DELETE\n"}},
                                           RightsCase{"PublicCounts",
                                                      {"revoke select on employees from user photokeeper",
                                                       "grant select on employees to public"},
                                                      0,
                                                      {"rights    enough for Run\n"}}),
                         [](const ::testing::TestParamInfo<RightsCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- failures

TEST(CheckFailures, ExitTwoWithTheMessageWhenItCannotCheck)
{
    tools::TempDir settings;
    const std::string missingDb = settings.file("no-such.fdb");
    tools::writeSettings(settings.path(), tools::testServer().address, missingDb);

    const CheckResult wrongPath = runCheckProgram(settingsArgs(settings));
    EXPECT_EQ(wrongPath.exitCode, 2);
    EXPECT_EQ(wrongPath.out, "");
    // The server's own words, as the window's failure box shows them.
    EXPECT_NE(wrongPath.err.find("I/O error during \"open\" operation for file \"" + missingDb + "\""),
              std::string::npos)
        << wrongPath.err;

    const CheckResult noSettings = runCheckProgram({"--settings", settings.file("none.ini")});
    EXPECT_EQ(noSettings.exitCode, 2);
    EXPECT_NE(noSettings.err.find("cannot read the settings file " + settings.file("none.ini")), std::string::npos)
        << noSettings.err;

    const CheckResult badArgument = runCheckProgram({"--tsv"});
    EXPECT_EQ(badArgument.exitCode, 2);
    EXPECT_NE(badArgument.err.find("option --tsv needs a value"), std::string::npos) << badArgument.err;
}

// A rehearsal that fails after it has written rows, where the failure is not
// a write's: IMAGES is a view over a table of its own whose type column
// divides by zero for Evans, the last row, so that the listing's fetch fails
// there after the rows before it are written. A trigger of the table notes
// each write in a transaction of its own, which the rehearsal's rollback does
// not undo. The check ends with two and the server's message, and the
// rehearsal's transaction is rolled back on that road too: after the check,
// another connection finds every picture and the rows as they were.
TEST(CheckFailures, ARehearsalThatTheListingStopsAfterItsWritesIsRolledBack)
{
    tools::TestDatabase db;
    tools::TempDir settings;
    const char* const names[] = {"Adams", "Brown", "Clark", "Davis", "Evans"};
    for (std::int32_t id = 1; id <= 5; ++id)
        db.addPortrait(id, "Al", names[id - 1], id, tools::makePortrait(40 + id, 95, 1.5, 480, 640));
    for (const char* sql : {
             "create table photos (photoid integer not null, image blob sub_type 0, imagetype varchar(10), "
             "divisor integer)",
             "insert into photos select imageid, image, imagetype, iif(imageid = 5, 0, 1) from images",
             "drop table images",
             "create view images (imageid, image, imagetype) as "
             "select photoid, image, iif(1 / divisor = 1, imagetype, null) from photos",
             "grant select, update (image) on images to user photokeeper",
             "create table photos_written (photoid integer)",
             "create trigger photos_au for photos after update as begin "
             "in autonomous transaction do insert into photos_written values (new.photoid); end",
             "grant insert on photos_written to trigger photos_au",
         })
        db.execute(sql);
    const char* const photos = "select photoid as C0, image as C1 from photos order by photoid";
    const auto before = db.select(photos);
    ASSERT_EQ(before.size(), 5u);
    db.writeSettings(settings.path());

    const CheckResult rehearsal = runCheckProgram({"--settings", settings.file("paxtor.ini"), "--rehearse"});
    EXPECT_EQ(rehearsal.exitCode, 2) << rehearsal.out << rehearsal.err;
    EXPECT_EQ(rehearsal.out, "");
    EXPECT_EQ(rehearsal.err, "dwindle-check: reading " + db.connectionString() +
                                 " failed\narithmetic exception, numeric overflow, or string truncation\r\n"
                                 "Integer divide by zero.  The code attempted to divide an integer value by an "
                                 "integer divisor of zero.\n");

    // The rows before Evans were written, and then rolled back.
    EXPECT_EQ(db.select("select photoid as C0 from photos_written order by photoid"),
              (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}, {"4"}}));
    const auto after = db.select(photos);
    ASSERT_EQ(after.size(), before.size()) << "the rehearsal left a row more or less";
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(after[i] == before[i]) << "the rehearsal left picture " << before[i][0] << " changed";
}

} // namespace
} // namespace dwindle::test
