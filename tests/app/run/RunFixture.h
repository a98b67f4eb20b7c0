#pragma once
// The Run command's test bench: a fresh HR database on the real server, the
// real window on the offscreen platform connected to it, the message boxes it
// shows, and the reference re-encoding (libjpeg-turbo's djpeg and cjpeg with
// the program's settings) to compare with.

#include "MessageBoxWatcher.h"
#include "Portrait.h"
#include "ReferenceCodec.h"
#include "TButton.h"
#include "TestDatabase.h"
#include "TfrmDwindle.h"
#include "TImage.h"
#include "TLabel.h"
#include "TProgressBar.h"
#include "WaitUntil.h"
#include "WindowTestAccess.h"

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
    tools::PortraitRecipe recipe;
    recipe.seed = seed;
    recipe.quality = quality;
    recipe.texture = texture;
    recipe.width = width;
    recipe.height = height;
    return tools::makePortrait(recipe);
}

// What the run writes for a stored picture: djpeg's decode and cjpeg's encode
// at quality 40. The test screen has more than 8 bits per pixel (connect()
// makes sure), so colour pictures decode without palette output.
inline Bytes reencode(const Bytes& stored)
{
    return referenceShrink(stored, 40, false);
}

inline std::string caption(const TLabel* label) { return label->Caption().toStdString(); }

class RunFixture : public ::testing::Test {
protected:
    explicit RunFixture(tools::ImageTypeColumn typeColumn = tools::ImageTypeColumn::Varchar10,
                        const std::string& nameCharset = {}, int dialect = 3)
        : db(typeColumn, nameCharset, dialect)
    {
    }

    // Opens the window on the test database and clicks Connect.
    void connect()
    {
        ASSERT_GT(QGuiApplication::primaryScreen()->depth(), 8) << "reencode() decodes as on a screen of over 8 bits";
        db.writeSettings(settings.path());
        DwindleConfig config = test::testConfig(settings.path());
        config.lockTimeoutSeconds = lockTimeoutSeconds;
        form = test::showWindow(config);
        test::click(buttonNamed(*form, "btnConnect"));
        ASSERT_TRUE(watcher.boxes().empty()) << watcher.boxes().front().text.toStdString();
        ASSERT_TRUE(buttonNamed(*form, "btnRun")->isEnabled());
    }
    void run() { test::click(buttonNamed(*form, "btnRun")); }
    bool running() const { return TfrmDwindleTestAccess::Running(*form); }
    // The program's normal end: the window goes, and with it the transaction
    // (committed) and then the connection.
    void exitProgram()
    {
        ASSERT_TRUE(form->close());
        form.reset();
    }
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : watcher.boxes())
            texts.push_back(box.text.toStdString());
        return texts;
    }

    // The window's longest wait on a row that another user holds; empty: the
    // program's own. Set before connect().
    std::optional<int> lockTimeoutSeconds;
    tools::TestDatabase db;
    tools::TempDir settings;
    test::MessageBoxWatcher watcher;
    std::unique_ptr<TfrmDwindle> form;
};

} // namespace dwindle::test
