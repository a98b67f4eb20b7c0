// The check's own reads timed row by row (check/TimedReads.h): each row of a
// plan carries the time that reading its own picture took, a row whose
// picture is not read none, whatever the runner reads ahead.

#include "check/ListingPlan.h"
#include "tests/support/run/MemoryRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace dwindle::check {
namespace {

// Rows in memory whose pictures take a given time to read, as a server at
// some distance would.
class SlowReads final : public RowSource {
public:
    SlowReads(test::MemoryRows& rows, std::map<int, int> millisecondsByRow) : rows_(rows), delays_(millisecondsByRow) {}

    void open() override
    {
        rows_.open();
        row_ = 1;
    }
    int count() const override { return rows_.count(); }
    IdFacts idFacts(const PictureId& imageId) const override { return rows_.idFacts(imageId); }
    bool atEnd() const override { return rows_.atEnd(); }
    ListedRow current() const override { return rows_.current(); }
    void readPicture(TMemoryStream& stream) override
    {
        if (const auto it = delays_.find(row_); it != delays_.end())
            std::this_thread::sleep_for(std::chrono::milliseconds(it->second));
        rows_.readPicture(stream);
    }
    void next() override
    {
        rows_.next();
        ++row_;
    }

private:
    test::MemoryRows& rows_;
    std::map<int, int> delays_;
    int row_ = 1;
};

// Row 1's picture takes 30 ms to read, row 3's 90 ms; row 2 is passed over
// by its type and row 4 reads at once. The pictures are not JPEG data: the
// rows stop at their pictures, after their reads.
TEST(TimedReads, GiveEachRowTheTimeOfItsOwnRead)
{
    test::MemoryRows rows({test::memoryRow(1, "JPG", Bytes(100, 1)), test::memoryRow(2, "BMP", Bytes(100, 2)),
                           test::memoryRow(3, "JPG", Bytes(100, 3)), test::memoryRow(4, "JPG", Bytes(100, 4))});
    SlowReads slow(rows, {{1, 30}, {3, 90}});
    const ListingPlan plan = planListing(slow, 1, {});
    ASSERT_EQ(plan.rows.size(), 4u);
    EXPECT_GE(plan.rows[0].readSeconds, 0.030);
    EXPECT_EQ(plan.rows[1].readSeconds, 0);
    EXPECT_GE(plan.rows[2].readSeconds, 0.090);
    EXPECT_LT(plan.rows[3].readSeconds, 0.030);
    EXPECT_GT(plan.rows[2].readSeconds, plan.rows[0].readSeconds);
    // A read that sleeps is the server's time, not the check's own.
    EXPECT_LT(plan.rows[2].readOwnSeconds, 0.010);
}

} // namespace
} // namespace dwindle::check
