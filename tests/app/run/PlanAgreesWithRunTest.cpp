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
    const auto handledToStop = std::count_if(plan.begin(), firstStop + 1, [](const TsvRow& r) { return r.at("action") != "pass"; });

    connect();
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    EXPECT_EQ(boxTexts().front(), firstStop->at("message"));
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), std::to_string(handledToStop) + " of " + std::to_string(rows.size()));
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

} // namespace
} // namespace dwindle::test
