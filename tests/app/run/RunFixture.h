#pragma once
// The Run command's test bench: the window's fixture (a fresh HR database on
// the real server, the real window on the offscreen platform connected to it,
// the message boxes it shows), and the reference re-encoding (libjpeg-turbo's
// djpeg and cjpeg with the program's settings) to compare with.

#include "app/TButton.h"
#include "app/TImage.h"
#include "app/TLabel.h"
#include "app/TProgressBar.h"
#include "app/TfrmDwindle.h"
#include "tests/support/reference/ReferenceCodec.h"
#include "tests/support/window/MessageBoxWatcher.h"
#include "tests/support/window/WaitUntil.h"
#include "tests/support/window/WindowFixture.h"
#include "tests/support/window/WindowTestAccess.h"
#include "tools/Portrait.h"
#include "tools/TestDatabase.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace dwindle::test {

// A generated portrait; texture and quality steer its size.
inline Bytes portrait(std::uint64_t seed, int quality = 92, double texture = 1.2, int width = 480, int height = 640)
{
    return tools::makePortrait(seed, quality, texture, width, height);
}

// What the run writes for a stored picture: djpeg's decode and cjpeg's encode
// at quality 40. The test screen has more than 8 bits per pixel (connect()
// makes sure), so colour pictures decode without palette output.
inline Bytes reencode(const Bytes& stored)
{
    return referenceShrink(stored, 40, false);
}

// What a run leaves in place of a stored "JPG" picture: the reference
// re-encoding when the stored picture is over 50000 bytes and the re-encoding
// is smaller, the stored bytes otherwise.
inline Bytes afterRun(const Bytes& stored)
{
    if (stored.size() <= 50000)
        return stored;
    Bytes shrunk = reencode(stored);
    return shrunk.size() < stored.size() ? shrunk : stored;
}

inline std::string caption(const TLabel* label)
{
    return label->Caption().toStdString();
}

// The window's fixture with the Run command's steps.
class RunFixture : public WindowFixture {
protected:
    using WindowFixture::WindowFixture;

    // Opens the window on the test database and clicks Connect.
    void connect()
    {
        ASSERT_GT(QGuiApplication::primaryScreen()->depth(), 8) << "reencode() decodes as on a screen of over 8 bits";
        openWindow();
        clickConnect();
    }
    void run() { click(buttonNamed(*form, "btnRun")); }
};

} // namespace dwindle::test
