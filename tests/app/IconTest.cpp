// The application icon: the running application and its window carry the one
// 32 x 32 picture drawn in app/resources/dwindle.xpm, of 16 colours at most.

#include "app/TfrmDwindle.h"
#include "tests/support/window/WindowTestAccess.h"
#include "tools/TestDatabase.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace dwindle {
namespace {

// The drawing itself, read from the source tree rather than from the program.
QImage drawnIcon()
{
    return QImage(QStringLiteral(DWINDLE_ICON_SOURCE)).convertToFormat(QImage::Format_ARGB32);
}

QImage shown(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ApplicationIcon, TheDrawingIs32By32WithSixteenColoursAtMost)
{
    const QImage drawn = drawnIcon();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb p = drawn.pixel(x, y);
            ASSERT_TRUE(qAlpha(p) == 0 || qAlpha(p) == 255) << x << "," << y << ": pixels are opaque or clear";
            if (qAlpha(p) == 255)
                colours.insert(p);
        }
    EXPECT_LE(colours.size(), 16);
    EXPECT_GE(colours.size(), 2);
}

TEST(ApplicationIcon, TheApplicationAndItsWindowShowTheDrawing)
{
    const QImage drawn = drawnIcon();
    ASSERT_EQ(drawn.size(), QSize(32, 32));

    const QIcon appIcon = QApplication::windowIcon();
    ASSERT_FALSE(appIcon.isNull()) << "the application sets no window icon";
    EXPECT_EQ(appIcon.availableSizes(), QList<QSize>{QSize(32, 32)});
    EXPECT_TRUE(shown(appIcon) == drawn) << "the application's icon is not the drawing";

    tools::TempDir settings;
    TfrmDwindle form(test::testConfig(settings.path()));
    EXPECT_TRUE(shown(form.windowIcon()) == drawn) << "the window's icon is not the drawing";
}

} // namespace
} // namespace dwindle
