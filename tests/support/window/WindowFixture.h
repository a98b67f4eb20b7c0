#pragma once
// The window's test bench for the commands' suites: a fresh HR database on
// the real server, a settings folder naming it, the message-box watcher, the
// real window (offscreen) made as the program makes it, Connect clicked, the
// texts of the boxes shown, and the program's end.

#include "MessageBoxWatcher.h"
#include "WindowTestAccess.h"
#include "app/TButton.h"
#include "app/TfrmDwindle.h"
#include "tools/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dwindle::test {

class WindowFixture : public ::testing::Test {
protected:
    explicit WindowFixture(tools::ImageTypeColumn typeColumn = tools::ImageTypeColumn::Varchar10,
                           const std::string& nameCharset = {}, int dialect = 3)
        : db(typeColumn, nameCharset, dialect)
    {
    }
    explicit WindowFixture(const tools::TestSchema& schema) : db(schema) {}

    // Writes the settings for the test database and shows the window on them.
    void openWindow()
    {
        db.writeSettings(settings.path());
        openWindowOnSettingsFolder();
    }
    // Shows the window on the settings folder as it is (the test writes its
    // own file there, or none).
    void openWindowOnSettingsFolder()
    {
        DwindleConfig config = testConfig(settings.path());
        config.lockTimeoutSeconds = lockTimeoutSeconds;
        config.runWorkers = runWorkers;
        form = showWindow(config);
    }
    // Clicks Connect: no box, Connect disabled and Run enabled.
    void clickConnect()
    {
        click(buttonNamed(*form, "btnConnect"));
        ASSERT_TRUE(watcher.boxes().empty()) << watcher.boxes().front().text.toStdString();
        ASSERT_FALSE(buttonNamed(*form, "btnConnect")->isEnabled());
        ASSERT_TRUE(buttonNamed(*form, "btnRun")->isEnabled());
    }
    bool running() const { return TfrmDwindleTestAccess::Running(*form); }
    // The program's normal end: the window goes, and with it the transaction
    // (committed) and then the connection.
    void exitProgram()
    {
        ASSERT_TRUE(form->close());
        form.reset();
    }
    // The texts of the boxes shown so far, oldest first.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const ShownBox& box : watcher.boxes())
            texts.push_back(box.text.toStdString());
        return texts;
    }

    // The window's longest wait on a row that another user holds; empty: the
    // program's own. Set before openWindow().
    std::optional<int> lockTimeoutSeconds;
    // The run's worker threads; empty: the program's own. Set before
    // openWindow().
    std::optional<int> runWorkers;
    tools::TestDatabase db;
    tools::TempDir settings;
    MessageBoxWatcher watcher;
    std::unique_ptr<TfrmDwindle> form;
};

} // namespace dwindle::test
