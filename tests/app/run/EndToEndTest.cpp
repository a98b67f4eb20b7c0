// A whole program run on a small demo-like database: Connect, Run, a normal
// exit; then, through a connection of its own, every JPG picture that was over
// 50000 bytes is, byte for byte, what libjpeg-turbo's djpeg and cjpeg make of
// it with the program's settings at quality 40 (progressive for the
// progressive source, three components for the gray one), and every other
// picture is byte for byte what it was.

#include "RunFixture.h"
#include "tools/HrDatabase.h"

namespace dwindle::test {
namespace {

class EndToEnd : public RunFixture {};

TEST_F(EndToEnd, JpgPicturesOverTheLimitAreReencodedAndNothingElseChanges)
{
    // Generated portraits of both sizes, a progressive and a gray one, rows
    // typed "jpg", "BMP" and NULL; the demo's broken row is left out.
    std::vector<tools::PictureRow> rows = tools::demoRows(10, 77);
    ASSERT_EQ(rows.back().lastName, tools::kBrokenRowLastName);
    rows.pop_back();
    int over = 0, under = 0, multiScanOver = 0, grayOver = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto id = static_cast<std::int32_t>(i + 1);
        db.addEmployee(id);
        db.addPerson(id, rows[i].firstName, rows[i].lastName, id);
        db.addImage(id, rows[i].bytes, rows[i].type);
        if (rows[i].type == "JPG") {
            const bool written = rows[i].bytes->size() > 50000;
            (written ? over : under) += 1;
            const JpegLayout layout = readLayout(*rows[i].bytes);
            multiScanOver += written && layout.multipleScans();
            grayOver += written && layout.components == 1;
        }
    }
    ASSERT_GT(over, 0);
    ASSERT_GT(under, 0);
    ASSERT_GT(multiScanOver, 0) << "a progressive picture is written";
    ASSERT_GT(grayOver, 0) << "a gray picture is written";

    connect();
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    // The run reached the end of the listing: the bar stands full.
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")),
              std::to_string(rows.size()) + " of " + std::to_string(rows.size()));
    // Nothing is committed before the program ends.
    EXPECT_EQ(db.committedImage(1), rows[0].bytes);

    exitProgram();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].lastName);
        const auto committed = db.committedImage(static_cast<std::int32_t>(i + 1));
        if (rows[i].type == "JPG") {
            ASSERT_TRUE(committed.has_value());
            const std::string bytes = firstDifference(*committed, afterRun(*rows[i].bytes));
            EXPECT_TRUE(bytes.empty()) << "written picture against djpeg and cjpeg: " << bytes;
        } else
            EXPECT_EQ(committed, rows[i].bytes);
    }
}

} // namespace
} // namespace dwindle::test
