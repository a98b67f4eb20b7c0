#pragma once
// The Run command's test bench: a fresh HR database on the real server, the
// real window on the offscreen platform connected to it, the message boxes it
// shows, and the reference re-encoding (libjpeg-turbo's djpeg and cjpeg with
// the program's settings) to compare with.

#include "Controls.h"
#include "IBDatabase.h"
#include "MessageBoxWatcher.h"
#include "Portrait.h"
#include "ReferenceCodec.h"
#include "TestDatabase.h"
#include "TfrmDwindle.h"
#include "WindowTestAccess.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace dwindle::test {


// A generated portrait; texture and quality steer its size.
inline Bytes portrait(std::uint64_t seed, int quality = 92, double texture = 1.2, int width = 480, int height = 640)
{
    seed::PortraitRecipe recipe;
    recipe.seed = seed;
    recipe.quality = quality;
    recipe.texture = texture;
    recipe.width = width;
    recipe.height = height;
    return seed::makePortrait(recipe);
}

// What the run writes for a stored picture: djpeg's decode and cjpeg's encode
// at quality 40. The test screen has more than 8 bits per pixel (connect()
// makes sure), so colour pictures decode without palette output.
inline Bytes reencode(const Bytes& stored)
{
    return referenceShrink(stored, 40, false);
}

inline std::string caption(const TLabel* label) { return label->Caption().toStdString(); }

// Runs the event loop until done() holds or timeoutMs pass; returns done().
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

class RunFixture : public ::testing::Test {
protected:
    explicit RunFixture(test::ImageTypeColumn typeColumn = test::ImageTypeColumn::Varchar10,
                        const std::string& nameCharset = {}, int dialect = 3)
        : db(typeColumn, nameCharset, dialect)
    {
    }

    // Opens the window on the test database and clicks Connect.
    void connect()
    {
        ASSERT_GT(QGuiApplication::primaryScreen()->depth(), 8) << "reencode() decodes as on a screen of over 8 bits";
        db.writeSettings(settings.path());
        form = test::ShowWindow(test::TestConfig(settings.path()));
        test::Click(form->btnConnect);
        ASSERT_TRUE(watcher.boxes().empty()) << watcher.boxes().front().text.toStdString();
        ASSERT_TRUE(form->btnRun->isEnabled());
    }
    void run() { test::Click(form->btnRun); }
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

    test::TestDatabase db;
    test::TempDir settings;
    test::MessageBoxWatcher watcher;
    std::unique_ptr<TfrmDwindle> form;
};

} // namespace dwindle::test
