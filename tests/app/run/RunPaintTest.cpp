// What the window shows when the run has repainted it, before the boxes are
// emptied: on the screen itself (the window's backing store), not in a fresh
// rendering of the widgets. The value labels show the row's figures and names,
// the boxes the stored picture and its re-encoding, as djpeg decodes them.

#include "RunFixture.h"
#include "tests/support/window/ScreenCapture.h"

#include "core/Stream.h"
#include "picture/JPEGImage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dwindle::test {
namespace {

// A value label showing text, as the label draws it: bold blue text on the
// window's colour, from the label's top-left corner, at the size of the text.
QImage labelShowing(const TLabel& label, const QString& text)
{
    const QSize size = QFontMetrics(label.font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    QImage image(size, QImage::Format_RGB32);
    image.fill(label.palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setFont(label.font());
    painter.setPen(label.palette().color(QPalette::WindowText));
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
    return image;
}

// The top-left corner of a picture as djpeg decodes it.
QImage cornerOf(const Bytes& jpeg, int side)
{
    const Samples s = toRgb(djpegDecode(jpeg, false));
    QImage image(std::min(side, s.width), std::min(side, s.height), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* p = &s.data[(static_cast<std::size_t>(y) * s.width + x) * 3];
            image.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return image;
}

struct Row {
    std::string firstName, lastName;
    int width, height;
    Bytes stored;
};

class RunPaint : public RunFixture {};

TEST_F(RunPaint, RepaintShowsEachRowsLabelsAndPictures)
{
    // Two rows of different figures: the first is written back, the second
    // (under 50000 bytes, smaller) is not, and changes only some labels.
    const std::vector<Row> rows = {{"Ada", "Byron", 480, 640, portrait(71, 92, 1.2)},
                                   {"Bo", "Carr", 400, 520, portrait(72, 60, 0.1, 400, 520)}};
    ASSERT_GT(rows[0].stored.size(), 50000u);
    ASSERT_LT(rows[1].stored.size(), 50000u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        db.addPortrait(static_cast<int>(i) + 1, rows[i].firstName, rows[i].lastName, static_cast<int>(i) + 1,
                       rows[i].stored);

    connect();
    ScreenRecorder recorder(*form);
    run();
    ASSERT_TRUE(watcher.boxes().empty()) << watcher.boxes().front().text.toStdString();

    const int side = imageNamed(*form, "imgOriginal")->width();
    std::size_t maxSize = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1));
        const Row& row = rows[r];
        const Bytes shrunk = reencode(row.stored);
        const int width = row.width, height = row.height;
        maxSize = std::max(maxSize, row.stored.size());
        const std::map<const TLabel*, std::string> labels = {
            {labelNamed(*form, "lblProgress"), std::to_string(r + 1) + " of 2"},
            {labelNamed(*form, "lblFirstName"), row.firstName},
            {labelNamed(*form, "lblLastName"), row.lastName},
            {labelNamed(*form, "lblStreamSize"), std::to_string(row.stored.size())},
            {labelNamed(*form, "lblWidth"), std::to_string(width)},
            {labelNamed(*form, "lblHeight"), std::to_string(height)},
            {labelNamed(*form, "lblQuality"), "90"},
            {labelNamed(*form, "lblShrunkSize"), std::to_string(shrunk.size())},
            {labelNamed(*form, "lblShrunkWidth"), std::to_string(width)},
            {labelNamed(*form, "lblShrunkHeight"), std::to_string(height)},
            {labelNamed(*form, "lblShrunkQuality"), "40"},
            {labelNamed(*form, "lblMaxSize"), std::to_string(maxSize)},
            {labelNamed(*form, "lblMaxWidth"), "480"},
            {labelNamed(*form, "lblMaxHeight"), "640"},
        };
        const QImage original = cornerOf(row.stored, side);
        const QImage reencoded = cornerOf(shrunk, side);

        // A screen that shows all of it; otherwise what the closest one got
        // wrong.
        std::string closestMisses;
        std::size_t closestCount = SIZE_MAX;
        for (const QImage& screen : recorder.screens()) {
            std::vector<std::string> misses;
            for (const auto& [label, text] : labels) {
                const QImage expected = labelShowing(*label, QString::fromStdString(text));
                if (screen.copy(QRect(label->pos(), expected.size())) != expected)
                    misses.push_back(label->objectName().toStdString() + " \"" + text + "\"");
            }
            if (screen.copy(QRect(imageNamed(*form, "imgOriginal")->pos(), original.size())) != original)
                misses.push_back("imgOriginal");
            if (screen.copy(QRect(imageNamed(*form, "imgShrunk")->pos(), reencoded.size())) != reencoded)
                misses.push_back("imgShrunk");
            if (misses.size() < closestCount) {
                closestCount = misses.size();
                closestMisses.clear();
                for (const std::string& m : misses)
                    closestMisses += " " + m + ";";
            }
        }
        const bool shown = closestCount == 0;
        EXPECT_TRUE(shown) << recorder.screens().size() << " screens; the closest did not show:" << closestMisses;
    }
}

// A picture box on the screen: the picture's top-left corner as djpeg decodes
// it, and the window's colour where the picture does not reach; nothing left
// of the picture it showed before.
TEST(PictureBoxPaint, ShowsThePicturesCornerAndTheWindowsColourAroundIt)
{
    tools::TempDir settings;
    auto form = showWindow(testConfig(settings.path()));
    TImage* box = imageNamed(*form, "imgShrunk");
    const QColor face = form->palette().color(QPalette::Window);
    const Bytes large = portrait(81, 90, 1.0), small = portrait(82, 90, 1.0, 100, 80);
    const struct {
        const char* name;
        const Bytes* jpeg; // null: no picture
    } shown[] = {{"480 x 640", &large}, {"100 x 80 after 480 x 640", &small}, {"none", nullptr}, {"100 x 80", &small}};
    for (const auto& c : shown) {
        SCOPED_TRACE(c.name);
        TJPEGImage image;
        if (c.jpeg) {
            TMemoryStream stream;
            stream.WriteBuffer(c.jpeg->data(), c.jpeg->size());
            stream.SetPosition(0);
            image.LoadJpeg(stream);
        }
        box->SetPicture(c.jpeg ? &image : nullptr);
        QCoreApplication::processEvents();
        QImage expected(box->size(), QImage::Format_RGB32);
        expected.fill(face);
        if (c.jpeg) {
            QPainter painter(&expected);
            painter.drawImage(QPoint(0, 0), cornerOf(*c.jpeg, box->width()));
        }
        const QImage screen = screenOf(*form);
        ASSERT_FALSE(screen.isNull()) << "no raster backing store";
        EXPECT_EQ(screen.copy(box->geometry()), expected);
    }
}

} // namespace
} // namespace dwindle::test
