// The progress bar on the screen (the window's backing store) after each
// change of its figures and the next paint: exactly what a full rendering of
// the bar at those figures shows, for steps of a pixel and less, large steps,
// the full bar and a new maximum.

#include "app/TProgressBar.h"
#include "app/TfrmDwindle.h"
#include "tests/support/window/ScreenCapture.h"
#include "tests/support/window/WindowTestAccess.h"
#include "tools/TestDatabase.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dwindle {
namespace {

using test::progressBarNamed;

// The bar's part of the window as the screen holds it.
QImage onScreen(TfrmDwindle& form)
{
    return test::screenOf(form).copy(progressBarNamed(form, "pbCount")->geometry());
}

// The bar's part of the window rendered afresh, every pixel painted.
QImage rendered(TfrmDwindle& form)
{
    return form.grab(progressBarNamed(form, "pbCount")->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ProgressBarPaint, ScreenShowsTheBarAtItsFiguresAfterEveryStep)
{
    tools::TempDir settings;
    auto form = test::showWindow(test::testConfig(settings.path()));
    TProgressBar* bar = progressBarNamed(*form, "pbCount");
    QCoreApplication::processEvents();
    ASSERT_FALSE(onScreen(*form).isNull()) << "no raster backing store";

    // (Max, Position) in order; a Max of -1 keeps the maximum.
    std::vector<std::pair<int, int>> steps;
    steps.emplace_back(5000, 0);
    for (int p = 1; p <= 40; ++p) // a pixel every five steps
        steps.emplace_back(-1, p);
    steps.emplace_back(-1, 2600);
    steps.emplace_back(-1, 4999);
    steps.emplace_back(-1, 5000);    // full
    steps.emplace_back(60, 5000);    // a new scale: the position is cut to it
    for (int p = 0; p <= 60; p += 7) // steps of sixteen pixels, and back
        steps.emplace_back(-1, p);
    steps.emplace_back(-1, 3);
    steps.emplace_back(977, 976); // one pixel short of full
    steps.emplace_back(-1, 977);

    // Also on a right-to-left desktop, where the bar fills from the right.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
        for (const auto& [max, position] : steps) {
            if (bar->layoutDirection() != direction) {
                bar->setLayoutDirection(direction);
                QCoreApplication::processEvents();
            }
            if (max >= 0)
                bar->SetMax(max);
            bar->SetPosition(position);
            QCoreApplication::processEvents(); // the window paints what changed
            SCOPED_TRACE(std::string(direction == Qt::LeftToRight ? "left to right" : "right to left") + ", Max " +
                         std::to_string(bar->Max()) + ", Position " + std::to_string(bar->Position()));
            const QImage shown = onScreen(*form);
            const QImage full = rendered(*form);
            ASSERT_EQ(shown.size(), full.size());
            if (shown != full) {
                int first = -1, last = -1;
                for (int x = 0; x < shown.width(); ++x)
                    for (int y = 0; y < shown.height(); ++y)
                        if (shown.pixel(x, y) != full.pixel(x, y)) {
                            last = x;
                            if (first < 0)
                                first = x;
                        }
                ADD_FAILURE() << "columns " << first << " to " << last << " differ from a full rendering";
            }
        }
}

} // namespace
} // namespace dwindle
