// The scripts click the window's Connect and Run buttons (scripts/lib.sh:
// click_connect, click_run) at figures of their own, which must be the
// window's (app/WindowControls.h). The script's functions run here as the
// scripts run them, sourced by bash, with xdotool stood in by a shell
// function that answers a window width and prints the point it is asked to
// click.

#include "app/WindowControls.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace dwindle {
namespace {

const WindowControl& control(const char* name)
{
    for (const WindowControl& row : kWindowControls)
        if (std::strcmp(row.name, name) == 0)
            return row;
    throw std::invalid_argument(std::string("no control ") + name);
}

// Sources scripts/lib.sh, then runs `commands` in the same shell; returns
// what it printed.
std::string runWithLib(const std::string& commands)
{
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromStdString("source \"$1\"\n" + commands),
                                        QStringLiteral("bash"), QStringLiteral(DWINDLE_SCRIPTS_LIB)});
    EXPECT_TRUE(bash.waitForFinished(30000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    return bash.readAllStandardOutput().toStdString();
}

struct ScriptButton {
    const char* function; // lib.sh's
    const char* control;  // the window's
};

const ScriptButton kButtons[] = {{"click_connect", "btnConnect"}, {"click_run", "btnRun"}};

void PrintTo(const ScriptButton& b, std::ostream* os)
{
    *os << b.function << " (" << b.control << ")";
}

class ScriptClicks : public ::testing::TestWithParam<ScriptButton> {};

// The figures the script hands to click_button are the table's own.
TEST_P(ScriptClicks, FiguresAreTheWindowTables)
{
    const WindowControl& c = control(GetParam().control);
    const std::string printed =
        runWithLib("click_button() { shift; echo \"$*\"; }\n" + std::string(GetParam().function) + " 4242\n");
    std::ostringstream expected;
    expected << c.left << ' ' << c.top << ' ' << c.width << ' ' << c.height << '\n';
    EXPECT_EQ(printed, expected.str()) << "left top width height";
}

// The click lands at the button's middle: on a window twice the layout's
// width, at twice the middle's figures (the script scales by the layout's
// width).
TEST_P(ScriptClicks, LandsAtTheButtonsMiddle)
{
    const WindowControl& c = control(GetParam().control);
    // xdotool as click_button calls it: "getwindowgeometry --shell WINDOW"
    // and "mousemove --window WINDOW X Y click 1".
    const char* xdotool = R"(xdotool() {
  case $1 in
    getwindowgeometry) printf 'WINDOW=%s\nWIDTH=%s\n' "$3" "$window_width" ;;
    mousemove) echo "${*:3}" ;;
  esac
}
)";
    const std::string printed = runWithLib("window_width=" + std::to_string(2 * kWindowWidth) + "\n" + xdotool +
                                           GetParam().function + " 4242\n");
    std::ostringstream expected;
    expected << "4242 " << 2 * c.left + c.width << ' ' << 2 * c.top + c.height << " click 1\n";
    EXPECT_EQ(printed, expected.str()) << "window, x, y, what";
}

INSTANTIATE_TEST_SUITE_P(Buttons, ScriptClicks, ::testing::ValuesIn(kButtons),
                         [](const auto& test) { return std::string(test.param.control); });

} // namespace
} // namespace dwindle
