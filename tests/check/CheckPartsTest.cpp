// The check program's pieces that need no server: its arguments, the rights
// comparison, the escaping of the plan's values, and the report's lines on
// plans made by hand.

#include "check/Options.h"
#include "check/Report.h"
#include "check/Rights.h"
#include "check/TimeModel.h"
#include "check/Tsv.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>

namespace dwindle::check {
namespace {

// ---------------------------------------------------------------- arguments

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    std::string settings;
    std::optional<std::string> tsv;
    int jobs;
};

void PrintTo(const ArgsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(Arguments, AreRead)
{
    const Options o = parseOptions(GetParam().args, "/etc/paxtor.ini");
    EXPECT_EQ(o.settingsFile, GetParam().settings);
    EXPECT_EQ(o.tsvFile, GetParam().tsv);
    EXPECT_EQ(o.jobs, GetParam().jobs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(ArgsCase{"None", {}, "/etc/paxtor.ini", std::nullopt, 0},
                      ArgsCase{"Settings", {"--settings", "/tmp/a.ini"}, "/tmp/a.ini", std::nullopt, 0},
                      ArgsCase{"SettingsJoined", {"--settings=/tmp/b.ini"}, "/tmp/b.ini", std::nullopt, 0},
                      ArgsCase{"TsvToOutput", {"--tsv", "-"}, "/etc/paxtor.ini", "-", 0},
                      ArgsCase{"TsvFileAndJobs", {"--tsv=plan.tsv", "--jobs", "3"}, "/etc/paxtor.ini", "plan.tsv", 3}),
    [](const ::testing::TestParamInfo<ArgsCase>& p) { return std::string(p.param.name); });

class WrongArguments : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WrongArguments, AreRefused)
{
    EXPECT_THROW(parseOptions(GetParam(), "/etc/paxtor.ini"), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Table, WrongArguments,
                         ::testing::Values(std::vector<std::string>{"--settings"}, std::vector<std::string>{"--tsv="},
                                           std::vector<std::string>{"--jobs", "0"},
                                           std::vector<std::string>{"--jobs", "2x"}, std::vector<std::string>{"--dry"},
                                           std::vector<std::string>{"/etc/paxtor.ini"},
                                           std::vector<std::string>{"--leave-traces"}));

// --leave-traces goes with the options that write.
TEST(Arguments, LeaveTracesGoesWithTheWritingOptions)
{
    EXPECT_TRUE(parseOptions({"--try-write", "--leave-traces"}, "/etc/paxtor.ini").leaveTraces);
    EXPECT_TRUE(parseOptions({"--leave-traces", "--rehearse"}, "/etc/paxtor.ini").leaveTraces);
    EXPECT_FALSE(parseOptions({"--rehearse"}, "/etc/paxtor.ini").leaveTraces);
}

// ---------------------------------------------------------------- rights

struct RightsCase {
    const char* name;
    std::vector<TableRight> held;
    std::vector<std::string> missing;
    std::vector<std::string> beyond;
    bool employeesExists = true;
};

void PrintTo(const RightsCase& c, std::ostream* os)
{
    *os << c.name;
}

class RightsComparison : public ::testing::TestWithParam<RightsCase> {};

TEST_P(RightsComparison, NamesWhatIsMissingAndWhatIsMore)
{
    const RightsCheck r = compareRights(GetParam().held, "PHOTOKEEPER", [](const std::string& table) {
        return table != "EMPLOYEES" || GetParam().employeesExists;
    });
    std::vector<std::string> grants;
    for (const MissingRight& m : r.missing)
        grants.push_back(grantStatement(m.right));
    EXPECT_EQ(grants, GetParam().missing);
    std::vector<std::string> beyond;
    for (const TableRight& right : r.beyondNeed)
        beyond.push_back(describeRight(right));
    EXPECT_EQ(beyond, GetParam().beyond);
}

const TableRight kSelectEmployees{"SELECT", "EMPLOYEES", "", "PHOTOKEEPER"};
const TableRight kSelectPersons{"SELECT", "PERSONS", "", "PHOTOKEEPER"};
const TableRight kSelectImages{"SELECT", "IMAGES", "", "PHOTOKEEPER"};
const TableRight kUpdateImage{"UPDATE", "IMAGES", "IMAGE", "PHOTOKEEPER"};

INSTANTIATE_TEST_SUITE_P(
    Table, RightsComparison,
    ::testing::Values(
        RightsCase{"Exact", {kSelectEmployees, kSelectPersons, kSelectImages, kUpdateImage}, {}, {}},
        RightsCase{"None",
                   {},
                   {"GRANT SELECT ON EMPLOYEES TO USER PHOTOKEEPER;", "GRANT SELECT ON PERSONS TO USER PHOTOKEEPER;",
                    "GRANT SELECT ON IMAGES TO USER PHOTOKEEPER;",
                    "GRANT UPDATE (IMAGE) ON IMAGES TO USER PHOTOKEEPER;"},
                   {}},
        RightsCase{"WholeTableUpdateCoversButIsMore",
                   {kSelectEmployees, kSelectPersons, kSelectImages, {"UPDATE", "IMAGES", "", "PHOTOKEEPER"}},
                   {},
                   {"UPDATE ON IMAGES"}},
        RightsCase{"OtherColumnDoesNotCover",
                   {kSelectEmployees, kSelectPersons, kSelectImages, {"UPDATE", "IMAGES", "IMAGETYPE", "PHOTOKEEPER"}},
                   {"GRANT UPDATE (IMAGE) ON IMAGES TO USER PHOTOKEEPER;"},
                   {"UPDATE (IMAGETYPE) ON IMAGES"}},
        RightsCase{"PublicCountsAndOtherTablesAreMore",
                   {{"SELECT", "EMPLOYEES", "", "PUBLIC"},
                    kSelectPersons,
                    kSelectImages,
                    kUpdateImage,
                    {"SELECT", "SALARIES", "", "PHOTOKEEPER"},
                    {"DELETE", "IMAGES", "", "PHOTOKEEPER"}},
                   {},
                   {"SELECT ON SALARIES", "DELETE ON IMAGES"}},
        // A table the database lacks has no right to grant.
        RightsCase{
            "NoGrantForAMissingTable",
            {kSelectPersons},
            {"GRANT SELECT ON IMAGES TO USER PHOTOKEEPER;", "GRANT UPDATE (IMAGE) ON IMAGES TO USER PHOTOKEEPER;"},
            {},
            false}),
    [](const ::testing::TestParamInfo<RightsCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- plan values

TEST(TsvValues, KeepEveryRowOnOneLineOfNineFields)
{
    EXPECT_EQ(tsvEscape("Zoë"), "Zoë");
    EXPECT_EQ(tsvEscape("a\tb"), "a\\tb");
    EXPECT_EQ(tsvEscape("line\nnext\r"), "line\\nnext\\r");
    EXPECT_EQ(tsvEscape("back\\slash"), "back\\\\slash");
}

// ---------------------------------------------------------------- expected round trips

// The run's round trips as the window makes them: 17 of its own; for a
// picture it reads, 2 and one per 16 KB piece; for one it writes back, 2 more
// and one per 16 KB piece of the re-encoding. Counted here by hand for each
// row of a small plan.
TEST(ExpectedRoundTrips, CountThePiecesOfEveryPictureRunMoves)
{
    auto row = [](int number, RowAction action, std::int64_t stored, std::optional<std::int64_t> shrunk) {
        PlannedRow r;
        r.row = number;
        r.read = action != RowAction::Pass;
        r.action = action;
        r.facts.storedBytes = stored;
        r.reencoded = shrunk.has_value();
        r.facts.shrunkBytes = shrunk.value_or(0);
        return r;
    };
    ListingPlan plan;
    plan.rows.push_back(row(1, RowAction::Keep, 16384, 9000));   // 2 + 1
    plan.rows.push_back(row(2, RowAction::Pass, 0, {}));         // not read
    plan.rows.push_back(row(3, RowAction::Write, 16385, 16384)); // 2 + 2, written 2 + 1
    plan.rows.push_back(row(4, RowAction::Stop, 0, {}));         // 2 + 0: an empty picture is read
    plan.rows.push_back(row(5, RowAction::Write, 65537, 32769)); // 2 + 5, written 2 + 3
    EXPECT_EQ(expectedRoundTrips(plan), 17 + 3 + 4 + 3 + 2 + 7 + 5);
    EXPECT_EQ(expectedRoundTrips(plan, 4), 17 + 3 + 4 + 3 + 2); // the run stops at row 4, after reading it
    EXPECT_EQ(expectedRoundTrips(ListingPlan{}), 17);
}

// ---------------------------------------------------------------- the report

// A row of a plan made by hand.
PlannedRow planned(int number, std::int32_t imageId, const std::string& type, RowAction action, std::int64_t stored = 0,
                   std::int64_t shrunk = 0, KeepReason reason = KeepReason::None)
{
    PlannedRow r;
    r.row = number;
    r.imageId = PictureId::integer(imageId);
    r.lastName = "Row" + std::to_string(number);
    r.firstName = "Al";
    r.type = type;
    r.read = type == "JPG";
    r.action = action;
    r.reason = reason;
    r.facts.storedBytes = stored;
    r.reencoded = r.read && action != RowAction::Stop;
    r.facts.shrunkBytes = shrunk;
    return r;
}

std::string reportOf(const ListingPlan& plan)
{
    ReportHeader header;
    header.user = "PHOTOKEEPER";
    std::ostringstream out;
    writeReport(out, header, assess(header, &plan));
    return out.str();
}

// Two persons sharing a picture: after the run the later row shows the
// re-encoding written at the first, not its stored bytes. Worked out by
// hand: 3.0 MB read (1 + 1 + 1), after the run 0.5 + 0.5 + 1.0 MB.
TEST(ReportLines, ASharedPictureCountsAsWrittenAtItsLaterRows)
{
    ListingPlan plan;
    plan.rows.push_back(planned(1, 7, "JPG", RowAction::Write, 1000000, 500000));
    plan.rows.push_back(planned(2, 8, "JPG", RowAction::Keep, 1000000, 900000, KeepReason::NotSmaller));
    plan.rows.push_back(planned(3, 7, "JPG", RowAction::Keep, 1000000, 500000, KeepReason::Shared));
    plan.rows.back().sharesRow = 1;
    plan.count = 3;
    EXPECT_NE(reportOf(plan).find("bytes     3.0 MB of pictures Run reads; after the run 2.0 MB\n"), std::string::npos)
        << reportOf(plan);
}

// A server's message of several lines stays on the report's one line, in
// the "run now" line and in the table of stopping rows; a type that looks
// like "JPG" ("JPEG" too) is named as not exactly "JPG".
TEST(ReportLines, AMessageOfSeveralLinesStaysOnOneLineAndJpegIsNamed)
{
    ListingPlan plan;
    plan.rows.push_back(planned(1, 1, "JPEG", RowAction::Pass));
    PlannedRow stop = planned(2, 2, "JPG", RowAction::Stop, 70000);
    stop.stage = StopStage::Picture;
    stop.message = "first line\r\nsecond line.";
    stop.bytesKind = "JPEG";
    stop.windowPosition = 1;
    stop.windowCount = 2;
    plan.rows.push_back(stop);
    plan.count = 2;
    const std::string report = reportOf(plan);
    EXPECT_NE(report.find("          \"JPEG\" is not exactly \"JPG\": Run passes over this row\n"), std::string::npos)
        << report;
    EXPECT_NE(
        report.find("run now   stops at row 2 of 2 (Row2, Al), the window at 1 of 2: first line / second line.\n"),
        std::string::npos)
        << report;
    EXPECT_NE(
        report.find("  2     1 of 2        2        Row2       Al          first line / second line.  JPEG (70000 "
                    "bytes)\n"),
        std::string::npos)
        << report;
    EXPECT_EQ(report.find('\r'), std::string::npos) << report;
}

} // namespace
} // namespace dwindle::check
