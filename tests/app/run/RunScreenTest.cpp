// What the window shows of a run, read from the window itself: every value
// label on every JPG row, and the picture boxes as a grab of the real window
// draws them, both after a normal run and after a run that failed at the
// write-back with the failing row's pictures still in the boxes.

#include "RunFixture.h"
#include "tools/HrDatabase.h"

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <algorithm>
#include <array>
#include <sstream>

namespace dwindle::test {
namespace {

// The window's background: the platform's button face colour.
QColor background()
{
    return QApplication::palette().color(QPalette::Button);
}

// Where a box of the grabbed window differs from what it must show: the
// picture's samples from the box's top-left corner, clipped to the box, and
// the window's background everywhere else; no picture: background only.
// Empty when the box shows exactly that.
std::string boxDifference(const QImage& shot, const TImage& box, const Samples* picture)
{
    const QRect r = box.geometry();
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x) {
            QColor expected = background();
            if (picture && x < picture->width && y < picture->height) {
                const std::uint8_t* p = &picture->data[(static_cast<std::size_t>(y) * picture->width + x) * 3];
                expected = QColor(p[0], p[1], p[2]);
            }
            const QColor actual = shot.pixelColor(r.x() + x, r.y() + y);
            if (actual.rgb() != expected.rgb() && wrong++ == 0)
                first << "at (" << x << ", " << y << ") of the box: " << actual.name().toStdString() << " instead of "
                      << expected.name().toStdString();
        }
    if (wrong == 0)
        return {};
    return first.str() + "; " + std::to_string(wrong) + " pixels differ";
}

// The captions of the value labels and the progress label, in one row.
using Captions = std::array<std::string, 14>;

Captions captionsOf(const TfrmDwindle& form)
{
    static const char* const labels[] = {"lblProgress",    "lblFirstName",    "lblLastName",      "lblStreamSize",
                                         "lblWidth",       "lblHeight",       "lblQuality",       "lblShrunkSize",
                                         "lblShrunkWidth", "lblShrunkHeight", "lblShrunkQuality", "lblMaxSize",
                                         "lblMaxWidth",    "lblMaxHeight"};
    static_assert(std::size(labels) == std::tuple_size_v<Captions>);
    Captions captions;
    for (std::size_t i = 0; i < captions.size(); ++i)
        captions[i] = caption(labelNamed(form, labels[i]));
    return captions;
}

std::string describe(const Captions& c)
{
    static const char* const names[] = {"progress",       "first",    "last",        "size",         "width",
                                        "height",         "quality",  "shrunk size", "shrunk width", "shrunk height",
                                        "shrunk quality", "max size", "max width",   "max height"};
    std::string text;
    for (std::size_t i = 0; i < c.size(); ++i)
        text += std::string(names[i]) + "=" + c[i] + " ";
    return text;
}

// Takes the labels whenever the re-encoded picture's box is painted while it
// holds a picture: that is the run's repaint of the row, once every label of
// the row has been written.
class RowRecorder : public QObject {
public:
    explicit RowRecorder(TfrmDwindle& form) : form_(form) { imageNamed(form, "imgShrunk")->installEventFilter(this); }
    ~RowRecorder() override { imageNamed(form_, "imgShrunk")->removeEventFilter(this); }
    // One entry per progress text, the first taken for it, in run order.
    const std::vector<Captions>& rows() const noexcept { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && imageNamed(form_, "imgShrunk")->Picture() != nullptr) {
            const Captions now = captionsOf(form_);
            if (rows_.empty() || rows_.back()[0] != now[0])
                rows_.push_back(now);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmDwindle& form_;
    std::vector<Captions> rows_;
};

// ---------------------------------------------------------------- labels

struct LabelRow {
    const char* first;
    const char* last;
    const char* type;
    int width, height, quality;
    double texture;
};

class Labels : public RunFixture {};

// Rows chosen so that each rule shows: the widest and the tallest picture are
// different rows and neither is the last; the largest stored picture is not
// the last either; the last row's re-encoding is larger than every stored
// picture, and a row of another type sits in between.
TEST_F(Labels, EveryValueLabelOnEveryJpgRowAndTheMaximaComeFromStoredPicturesOnly)
{
    const LabelRow rows[] = {
        {"Ann", "Abel", "JPG", 200, 120, 60, 1.0},
        {"Ben", "Baker", "JPG", 90, 240, 75, 1.0},
        {"Cy", "Cole", "PNG", 300, 300, 90, 1.0},
        {"Dee", "Drake", "JPG", 190, 230, 20, 3.0},
    };
    std::vector<Bytes> stored;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const LabelRow& row = rows[i];
        stored.push_back(portrait(70 + i, row.quality, row.texture, row.width, row.height));
        const auto id = static_cast<std::int32_t>(i + 1);
        db.addEmployee(id);
        db.addPerson(id, row.first, row.last, id);
        db.addImage(id, stored.back(), std::string(row.type));
    }
    // The expectation, row by row, from the fixture's own figures.
    std::vector<Captions> expected;
    std::size_t maxSize = 0;
    int maxWidth = 0, maxHeight = 0, handled = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const LabelRow& row = rows[i];
        if (std::string(row.type) != "JPG")
            continue;
        ++handled;
        const std::size_t shrunk = reencode(stored[i]).size();
        maxSize = std::max(maxSize, stored[i].size());
        maxWidth = std::max(maxWidth, row.width);
        maxHeight = std::max(maxHeight, row.height);
        expected.push_back({std::to_string(handled) + " of " + std::to_string(std::size(rows)), row.first, row.last,
                            std::to_string(stored[i].size()), std::to_string(row.width), std::to_string(row.height),
                            "90", std::to_string(shrunk), std::to_string(row.width), std::to_string(row.height), "40",
                            std::to_string(maxSize), std::to_string(maxWidth), std::to_string(maxHeight)});
    }
    // The fixture's rules hold.
    ASSERT_GT(stored[1].size(), stored[0].size());
    ASSERT_GT(stored[1].size(), stored[3].size());
    ASSERT_GT(reencode(stored[3]).size(), stored[1].size())
        << "the last re-encoding is larger than every stored picture";
    ASSERT_LT(maxSize, 50000u) << "nothing is written: the labels alone are looked at";

    connect();
    RowRecorder recorder(*form);
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    ASSERT_EQ(recorder.rows().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(describe(recorder.rows()[i]), describe(expected[i])) << "JPG row " << i + 1;
    // After the run the labels show the last JPG row, the count reads the
    // whole listing, and both boxes are empty: the grab shows the window's
    // background in them.
    Captions atEnd = expected.back();
    atEnd[0] = std::to_string(std::size(rows)) + " of " + std::to_string(std::size(rows));
    EXPECT_EQ(describe(captionsOf(*form)), describe(atEnd));
    const QImage shot = form->grab().toImage();
    EXPECT_EQ(boxDifference(shot, *imageNamed(*form, "imgOriginal"), nullptr), "");
    EXPECT_EQ(boxDifference(shot, *imageNamed(*form, "imgShrunk"), nullptr), "");
}

// ---------------------------------------------------------------- write-back failure

struct FailingPicture {
    int width, height;
};

void PrintTo(const FailingPicture& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class WriteBackFailure : public RunFixture, public ::testing::WithParamInterface<FailingPicture> {};

// The server refuses to change one picture (a trigger raises an exception for
// its id): the run ends at that row's write-back, after both boxes were given
// its pictures and every label its figures. The grab shows the stored picture
// and its re-encoding, each at its own size from the box's top-left corner,
// clipped to the box, the window's background around them.
TEST_P(WriteBackFailure, BoxesAndLabelsKeepTheFailingRowAndEarlierWritesStay)
{
    const FailingPicture& p = GetParam();
    const Bytes adams = tools::padJpegTo(portrait(81, 90, 1.0, 120, 90), 52000);
    const Bytes brown = tools::padJpegTo(portrait(82, 90, 1.2, p.width, p.height), 60000);
    const Bytes clark = tools::padJpegTo(portrait(83, 90, 1.0, 120, 90), 51000);
    db.addPortrait(1, "Al", "Adams", 1, adams);
    db.addPortrait(2, "Bo", "Brown", 2, brown);
    db.addPortrait(3, "Cy", "Clark", 3, clark);
    db.execute("create exception e_refused 'Shrinking refused for this picture'");
    db.execute("create trigger images_refuse for images before update as "
               "begin if (old.imageid = 2) then exception e_refused; end");
    db.execute("grant usage on exception e_refused to trigger images_refuse");
    const Bytes brownShrunk = reencode(brown);

    connect();
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    EXPECT_TRUE(staysTrue([&] { return watcher.boxes().size() == 1; })) << boxTexts().back();
    ASSERT_EQ(watcher.boxes().size(), 1u) << boxTexts().back();
    const std::string text = boxTexts().front();
    EXPECT_NE(text.find("E_REFUSED\r\nShrinking refused for this picture\r\n"), std::string::npos) << text;
    EXPECT_FALSE(running());
    EXPECT_TRUE(buttonNamed(*form, "btnRun")->isEnabled());

    const Captions shown = {"2 of 3",
                            "Bo",
                            "Brown",
                            "60000",
                            std::to_string(p.width),
                            std::to_string(p.height),
                            "90",
                            std::to_string(brownShrunk.size()),
                            std::to_string(p.width),
                            std::to_string(p.height),
                            "40",
                            "60000",
                            std::to_string(std::max(120, p.width)),
                            std::to_string(std::max(90, p.height))};
    EXPECT_EQ(describe(captionsOf(*form)), describe(shown));

    const QImage shot = form->grab().toImage();
    const Samples storedPixels = toRgb(djpegDecode(brown, false));
    const Samples shrunkPixels = toRgb(djpegDecode(brownShrunk, false));
    EXPECT_EQ(boxDifference(shot, *imageNamed(*form, "imgOriginal"), &storedPixels), "");
    EXPECT_EQ(boxDifference(shot, *imageNamed(*form, "imgShrunk"), &shrunkPixels), "");

    exitProgram();
    EXPECT_EQ(db.committedImage(1), reencode(adams)) << "the write before the failure stays";
    EXPECT_EQ(db.committedImage(2), brown);
    EXPECT_EQ(db.committedImage(3), clark) << "no row after the failure is handled";
}

INSTANTIATE_TEST_SUITE_P(Placement, WriteBackFailure,
                         ::testing::Values(FailingPicture{100, 80}, FailingPicture{400, 400}),
                         [](const ::testing::TestParamInfo<FailingPicture>& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

} // namespace
} // namespace dwindle::test
