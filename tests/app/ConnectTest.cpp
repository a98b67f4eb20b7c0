// Connect on the real server: clicks on the real button, the settings file
// read afresh on every click, failures shown by the default handler, and the
// connection's end with the window.

#include "app/DefaultHandler.h"
#include "app/TButton.h"
#include "app/TImage.h"
#include "app/TLabel.h"
#include "app/TProgressBar.h"
#include "app/TfrmDwindle.h"
#include "core/Exceptions.h"
#include "core/Stream.h"
#include "db/IBDatabase.h"
#include "tests/support/window/MessageBoxWatcher.h"
#include "tests/support/window/WindowFixture.h"
#include "tests/support/window/WindowTestAccess.h"
#include "tools/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>

namespace dwindle {
namespace {

using test::buttonNamed;

// Writes the text as given, replacing any earlier file; the stream is a temporary, so it is
// flushed and closed before the next statement reads the file.
void writeFile(const std::string& fileName, const std::string& text)
{
    std::ofstream(fileName, std::ios::binary | std::ios::trunc) << text;
}

class Connect : public test::WindowFixture {
protected:
    void SetUp() override { openWindowOnSettingsFolder(); }

    // The state before a successful Connect: no open connection, Connect still clickable, Run not
    // yet.
    void expectNotConnected()
    {
        EXPECT_FALSE(TfrmDwindleTestAccess::dbPaxtor(*form)->Connected());
        EXPECT_TRUE(buttonNamed(*form, "btnConnect")->isEnabled());
        EXPECT_FALSE(buttonNamed(*form, "btnRun")->isEnabled());
    }
    // The state after a successful Connect: the connection is open, Connect is off, Run is on, and
    // the database name and login come from the test database's settings.
    void expectConnected()
    {
        EXPECT_TRUE(TfrmDwindleTestAccess::dbPaxtor(*form)->Connected());
        EXPECT_FALSE(buttonNamed(*form, "btnConnect")->isEnabled());
        EXPECT_TRUE(buttonNamed(*form, "btnRun")->isEnabled());
        EXPECT_EQ(TfrmDwindleTestAccess::dbPaxtor(*form)->DatabaseName(), db.connectionString());
        EXPECT_EQ(TfrmDwindleTestAccess::dbPaxtor(*form)->Params(),
                  (std::vector<std::string>{"user_name=photokeeper", "password=kd370"}));
    }
};

// Removing the file before the second click shows that the click is ignored, not that the file is
// read again: a read of the missing file would have shown a box.
TEST_F(Connect, AGoodSettingsFileConnectsAndConnectIsDisabledForGood)
{
    db.writeSettings(settings.path());
    test::click(buttonNamed(*form, "btnConnect"));
    EXPECT_TRUE(watcher.boxes().empty());
    expectConnected();

    // A disabled Connect ignores clicks, even with the file gone.
    std::remove(settings.file("paxtor.ini").c_str());
    test::click(buttonNamed(*form, "btnConnect"));
    EXPECT_TRUE(watcher.boxes().empty());
    expectConnected();
}

// The file mixes a comment line, another section with its own server, and the keys in odd case
// with blanks around them; only the [Paxtor] section's keys, trimmed and matched without regard to
// case, may be used.
TEST_F(Connect, NamesInOtherLetterCaseAndBlanksAroundThemAreRead)
{
    writeFile(settings.file("paxtor.ini"),
              "; written by hand\n[other]\nserver=nowhere.invalid\n\n[Paxtor]\n  Server = " +
                  tools::testServer().address + "  \npAtH=" + db.path() + "\n");
    test::click(buttonNamed(*form, "btnConnect"));
    EXPECT_TRUE(watcher.boxes().empty());
    expectConnected();
}

struct BadSettings {
    const char* name;
    // The file's content, given the test database's path; null: no file.
    std::string (*content)(const std::string& path);
    // The first "%1" is replaced by the test database's path, so "nohost.invalid:%1" becomes
    // "nohost.invalid:" followed by the path; ":" alone is an empty server and an empty path.
    const char* composedName; // DatabaseName after the failure ("%1": the path)
    // An empty fragment is contained in any text, so those rows check only the box's other
    // properties.
    const char* fragment;     // a part of the client's message
};

// Makes gtest print a failing row by its name rather than as raw bytes.
void PrintTo(const BadSettings& c, std::ostream* os)
{
    *os << c.name;
}

// Ignores the real path and names a file that the server cannot find.
std::string badPath(const std::string&)
{
    return "[PAXTOR]\nSERVER=127.0.0.1\nPATH=/nonexistent/hr.fdb\n";
}
std::string unknownHost(const std::string& path)
{
    return "[PAXTOR]\nSERVER=nohost.invalid\nPATH=" + path + "\n";
}
std::string pathOnly(const std::string& path)
{
    return "[PAXTOR]\nPATH=" + path + "\n";
}

class ConnectFailure : public Connect, public ::testing::WithParamInterface<BadSettings> {};

TEST_P(ConnectFailure, IsShownWithTheFullStopRuleAndACorrectedFileConnectsOnTheNextClick)
{
    const BadSettings& bad = GetParam();
    // A row without content leaves the folder without a settings file.
    if (bad.content)
        writeFile(settings.file("paxtor.ini"), bad.content(db.path()));

    // Twice: every click reads the file again and fails the same way.
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        test::click(buttonNamed(*form, "btnConnect"));
        // Each click adds exactly one box, so after click n there are n boxes; ASSERT stops the
        // test before back() is read on too few boxes.
        ASSERT_EQ(watcher.boxes().size(), static_cast<std::size_t>(click));
        const test::ShownBox& box = watcher.boxes().back();
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_FALSE(box.text.isEmpty());
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(bad.fragment))) << box.text.toStdString();
        // The client's last line ends in a letter or figure, so the box adds
        // exactly one full stop.
        EXPECT_TRUE(box.text.endsWith(u'.')) << box.text.toStdString();
        EXPECT_FALSE(box.text.endsWith(QStringLiteral(".."))) << box.text.toStdString();
        std::string composed = bad.composedName;
        if (const auto at = composed.find("%1"); at != std::string::npos)
            composed.replace(at, 2, db.path());
        EXPECT_EQ(TfrmDwindleTestAccess::dbPaxtor(*form)->DatabaseName(), composed);
        expectNotConnected();
    }

    // A correct file then connects on the next click without a third box, so the count stays at 2.
    db.writeSettings(settings.path());
    test::click(buttonNamed(*form, "btnConnect"));
    EXPECT_EQ(watcher.boxes().size(), 2u);
    expectConnected();
}

// Each instance is named after its row, for example ConnectFailure/NoServerKey.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectFailure,
    ::testing::Values(BadSettings{"NoSettingsFile", nullptr, ":", ""}, BadSettings{"NoServerKey", pathOnly, ":%1", ""},
                      BadSettings{"WrongPath", badPath, "127.0.0.1:/nonexistent/hr.fdb", "/nonexistent/hr.fdb"},
                      BadSettings{"UnknownHost", unknownHost, "nohost.invalid:%1", "nohost.invalid"}),
    [](const ::testing::TestParamInfo<BadSettings>& row) { return std::string(row.param.name); });

TEST_F(Connect, ClosingTheWindowCommitsWhatWasWrittenBeforeTheConnectionEnds)
{
    const Bytes before = tools::randomBytes(300, 7);
    const Bytes after = tools::randomBytes(200, 8);
    db.addPortrait(1, "Anna", "Berg", 10, before);
    db.writeSettings(settings.path());
    test::click(buttonNamed(*form, "btnConnect"));
    ASSERT_TRUE(TfrmDwindleTestAccess::dbPaxtor(*form)->Connected());

    TMemoryStream stream;
    stream.WriteBuffer(after.data(), after.size());
    // The write goes into the transaction opened by Connect; a separate read of committed data
    // still sees the old bytes.
    TfrmDwindleTestAccess::UpdateImage(*form, 10, stream);
    EXPECT_EQ(db.committedImage(10), before); // still inside the open transaction

    // Destroying the window ends the connection, and the new bytes are committed by then, with no
    // box shown.
    form.reset();
    EXPECT_EQ(db.committedImage(10), after);
    EXPECT_TRUE(watcher.boxes().empty());
}

TEST(WindowCreation, FailsWithTheClientErrorWhenTheClientLibraryIsMissing)
{
    tools::TempDir settings;
    DwindleConfig config = test::testConfig(settings.path());
    // A client library that cannot be loaded makes the window's constructor throw with the
    // client's own message.
    config.clientLibrary = "libfbclient-missing.so.0";
    try {
        TfrmDwindle form(config);
        FAIL() << "the window was created";
    } catch (const EIBClientError& e) {
        EXPECT_EQ(e.message(), "InterBase library libfbclient-missing.so.0 not found in the path. "
                               "Please install InterBase to use this functionality");
    }
    // After the failed construction, no top-level widget left behind may be the program's window.
    EXPECT_TRUE(QApplication::topLevelWidgets().empty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->inherits("dwindle::TfrmDwindle"); }));
}

} // namespace
} // namespace dwindle
