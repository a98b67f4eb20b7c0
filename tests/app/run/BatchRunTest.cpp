// The Run command on the real server and the real window: which rows it
// handles, what it shows, what it writes back, and how it ends.

#include "RunFixture.h"
#include "app/Startup.h"
#include "db/DeskCodePage.h"
#include "tools/HrDatabase.h"

#include <QLocale>
#include <QMetaObject>

#include <optional>
#include <tuple>

namespace dwindle::test {
namespace {

// ---------------------------------------------------------------- write-back

// A noisy picture stored at low quality: small on disk, while its re-encoding
// at quality 40 is larger. Padded to an exact size around the limit: on
// either side of it the stored picture stays, as a larger re-encoding is
// never written; the window still shows the re-encoding.
struct Boundary {
    std::size_t storedSize;
};

void PrintTo(const Boundary& c, std::ostream* os)
{
    *os << "stored " << c.storedSize << " bytes";
}

class WriteBack : public RunFixture, public ::testing::WithParamInterface<Boundary> {};

TEST_P(WriteBack, ALargerReencodingIsShownButNeverWritten)
{
    const Bytes base = portrait(11, 20, 3.0, 840, 1120);
    ASSERT_LT(base.size(), 50000u) << "fixture must fit under the limit before padding";
    const Bytes stored = tools::padJpegTo(base, GetParam().storedSize);
    const Bytes shrunk = reencode(stored);
    ASSERT_GT(shrunk.size(), 50001u) << "fixture's re-encoding must be larger than the stored picture";
    db.addPortrait(1, "Ada", "Lovelace", 7, stored);

    connect();
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "1 of 1");
    EXPECT_EQ(caption(labelNamed(*form, "lblFirstName")), "Ada");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Lovelace");
    EXPECT_EQ(caption(labelNamed(*form, "lblStreamSize")), std::to_string(stored.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblWidth")), "840");
    EXPECT_EQ(caption(labelNamed(*form, "lblHeight")), "1120");
    EXPECT_EQ(caption(labelNamed(*form, "lblQuality")), "90");
    EXPECT_EQ(caption(labelNamed(*form, "lblShrunkSize")), std::to_string(shrunk.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblShrunkWidth")), "840");
    EXPECT_EQ(caption(labelNamed(*form, "lblShrunkHeight")), "1120");
    EXPECT_EQ(caption(labelNamed(*form, "lblShrunkQuality")), "40");
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxSize")), std::to_string(stored.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxWidth")), "840");
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxHeight")), "1120");
    EXPECT_EQ(imageNamed(*form, "imgOriginal")->Picture(), nullptr);
    EXPECT_EQ(imageNamed(*form, "imgShrunk")->Picture(), nullptr);
    EXPECT_FALSE(running());

    exitProgram();
    EXPECT_EQ(db.committedImage(7), stored);
}

INSTANTIATE_TEST_SUITE_P(Limit, WriteBack, ::testing::Values(Boundary{50000}, Boundary{50001}),
                         [](const ::testing::TestParamInfo<Boundary>& p) {
                             return "Stored" + std::to_string(p.param.storedSize);
                         });

// ---------------------------------------------------------------- types

struct TypeCase {
    const char* name;
    tools::ImageTypeColumn column;
    std::vector<std::optional<std::string>> types; // one row each, in name order
    int handled;                                   // rows typed exactly "JPG"
};

void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Types : public RunFixture, public ::testing::WithParamInterface<TypeCase> {
protected:
    Types() : RunFixture(GetParam().column) {}
};

// Every row carries a picture over 50000 bytes, so a row that were handled
// would also be written.
TEST_P(Types, OnlyExactlyJPGIsHandledAndTheBarCountsEveryRow)
{
    const auto& types = GetParam().types;
    std::vector<Bytes> pictures;
    for (std::size_t i = 0; i < types.size(); ++i) {
        pictures.push_back(portrait(100 + i, 94, 1.4));
        ASSERT_GT(pictures.back().size(), 50000u);
        const auto id = static_cast<std::int32_t>(i + 1);
        db.addEmployee(id);
        db.addPerson(id, "P", "Person" + std::string(1, static_cast<char>('A' + i)), id);
        db.addImage(id, pictures.back(), types[i]);
    }
    connect();
    // Pending messages are processed only after a JPG row.
    std::optional<bool> deliveredWhileRunning;
    QMetaObject::invokeMethod(
        form.get(), [&] { deliveredWhileRunning = running(); }, Qt::QueuedConnection);
    run();
    ASSERT_TRUE(waitUntil([&] { return deliveredWhileRunning.has_value(); }));
    EXPECT_EQ(*deliveredWhileRunning, GetParam().handled > 0);
    EXPECT_TRUE(watcher.boxes().empty());
    // The run reached the end of the listing: the bar, which counted only
    // the JPG rows on the way, stands full, and the count reads the listing
    // twice (an empty listing too: "0 of 0").
    EXPECT_EQ(progressBarNamed(*form, "pbCount")->Max(), static_cast<int>(types.size()));
    EXPECT_EQ(progressBarNamed(*form, "pbCount")->Position(), static_cast<int>(types.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")),
              std::to_string(types.size()) + " of " + std::to_string(types.size()));

    exitProgram();
    for (std::size_t i = 0; i < types.size(); ++i) {
        const bool jpg = types[i] && *types[i] == "JPG" && GetParam().column == tools::ImageTypeColumn::Varchar10;
        EXPECT_EQ(db.committedImage(static_cast<std::int32_t>(i + 1)), jpg ? reencode(pictures[i]) : pictures[i])
            << "row " << i;
    }
}

// A database made in UTF8 with a type column of CHAR(3), as sites make them:
// the client's buffer holds twelve bytes for the three characters, and
// "JPG" is still exactly "JPG".
class Utf8TypeColumn : public RunFixture {
protected:
    Utf8TypeColumn() : RunFixture(utf8CharThree()) {}
    static tools::TestSchema utf8CharThree()
    {
        tools::TestSchema schema;
        schema.typeColumn = "char(3)";
        schema.defaultCharset = "UTF8";
        return schema;
    }
};

TEST_F(Utf8TypeColumn, OfThreeCharactersIsShrunk)
{
    const Bytes stored = portrait(151, 94, 1.4);
    ASSERT_GT(stored.size(), 50000u);
    db.addPortrait(1, "Zoë", "Dörfler", 1, stored);
    connect();
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Dörfler");
    EXPECT_EQ(caption(labelNamed(*form, "lblStreamSize")), std::to_string(stored.size()));
    exitProgram();
    EXPECT_EQ(db.committedImage(1), reencode(stored));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Types,
    ::testing::Values(TypeCase{"VariableWidth",
                               tools::ImageTypeColumn::Varchar10,
                               {"JPG", "jpg", "JPEG", " JPG", "JPG ", std::nullopt, "", "Jpg", "JPG"},
                               2},
                      // A char(4) column pads "JPG" with a blank: nothing is handled.
                      TypeCase{"FixedWidthFour", tools::ImageTypeColumn::Char4, {"JPG", "JPEG", " JPG", "JPG"}, 0},
                      TypeCase{"EmptyListing", tools::ImageTypeColumn::Varchar10, {}, 0}),
    [](const ::testing::TestParamInfo<TypeCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- names

// A name in the character set of the names columns: the bytes that the set
// gives it, written by hand from the set's code chart, and what the labels
// must show. NONE columns of the Windows era hold the bytes of the code page
// of the desk that typed them (Windows-1252 on a Western desk, Windows-1251
// on a Russian one), read in the desk's page; newer ones may hold UTF-8,
// which reads as UTF-8 on any desk.
struct NameCase {
    const char* label;
    const char* charset;
    const char* name;   // UTF-8
    const char* stored; // the bytes in the column
    const char* desk;   // the desk's locale for the run; nullptr: the test program's
};

// The desk's code page set from a locale as the start-up sets it, for one
// test, and put back after it.
class DeskLocale {
public:
    explicit DeskLocale(const char* locale) : saved_(deskCodePage())
    {
        initDeskCodePage(QLocale(QString::fromLatin1(locale)));
    }
    ~DeskLocale() { setDeskCodePage(saved_); }
    DeskLocale(const DeskLocale&) = delete;
    DeskLocale& operator=(const DeskLocale&) = delete;

private:
    int saved_;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.label;
}

class Names : public RunFixture, public ::testing::WithParamInterface<NameCase> {
protected:
    Names() : RunFixture(tools::ImageTypeColumn::Varchar10, GetParam().charset) {}
};

TEST_P(Names, LabelsShowTheNameInTheColumnsCharacterSet)
{
    const NameCase& c = GetParam();
    std::optional<DeskLocale> desk;
    if (c.desk)
        desk.emplace(c.desk);
    db.addPortrait(1, c.stored, c.stored, 1, portrait(61, 80, 0.2, 64, 64));
    // The fixture as the server holds it: the bytes stored, and, for a column
    // with a set, the server's own reading of them.
    EXPECT_EQ(db.selectAsSysdba("select cast(firstname as varchar(160) character set octets) as V from persons", "V"),
              c.stored);
    if (std::string(c.charset) != "NONE") {
        EXPECT_EQ(db.selectAsSysdba("select cast(lastname as varchar(40) character set utf8) as V from persons", "V"),
                  c.name);
    }
    if (std::string(c.charset) == "NONE" && c.desk) {
        // The server's own reading of the bytes taken in the desk's page, or
        // as UTF-8.
        const std::string page = c.stored == std::string(c.name)  ? "utf8"
                                 : std::string(c.desk) == "ru_RU" ? "win1251"
                                 : std::string(c.desk) == "pl_PL" ? "win1250"
                                                                  : "win1252";
        EXPECT_EQ(db.selectAsSysdba("select cast(cast(lastname as varchar(40) character set " + page +
                                        ") as varchar(40) character set utf8) as V from persons",
                                    "V"),
                  c.name);
    }

    connect();
    run();
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "1 of 1");
    EXPECT_EQ(caption(labelNamed(*form, "lblFirstName")), c.name);
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, Names,
    ::testing::Values(NameCase{"Utf8Mueller", "UTF8", "Müller", "M\xC3\xBCller", nullptr},
                      NameCase{"Utf8Zoe", "UTF8", "Zoë", "Zo\xC3\xAB", nullptr},
                      NameCase{"Utf8Lukasiewicz", "UTF8", "Łukasiewicz", "\xC5\x81ukasiewicz", nullptr},
                      NameCase{"Win1252Mueller", "WIN1252", "Müller", "M\xFCller", nullptr},
                      NameCase{"Win1252Zoe", "WIN1252", "Zoë", "Zo\xEB", nullptr},
                      NameCase{"Win1252OnARussianDesk", "WIN1252", "Müller", "M\xFCller", "ru_RU"},
                      NameCase{"Win1250Lukasiewicz", "WIN1250", "Łukasiewicz", "\xA3ukasiewicz", nullptr},
                      NameCase{"Iso8859_1Mueller", "ISO8859_1", "Müller", "M\xFCller", nullptr},
                      NameCase{"Iso8859_1Zoe", "ISO8859_1", "Zoë", "Zo\xEB", nullptr},
                      NameCase{"NoneWindowsMueller", "NONE", "Müller", "M\xFCller", "en_US"},
                      NameCase{"NoneWindowsZoe", "NONE", "Zoë", "Zo\xEB", "de_DE"},
                      NameCase{"NoneWindowsIvanovOnARussianDesk", "NONE", "Иванов", "\xC8\xE2\xE0\xED\xEE\xE2",
                               "ru_RU"},
                      NameCase{"NoneWindowsLukasiewiczOnAPolishDesk", "NONE", "Łukasiewicz", "\xA3ukasiewicz", "pl_PL"},
                      NameCase{"NoneUtf8Mueller", "NONE", "Müller", "M\xC3\xBCller", "en_US"},
                      NameCase{"NoneUtf8Zoe", "NONE", "Zoë", "Zo\xC3\xAB", "en_US"},
                      NameCase{"NoneUtf8Lukasiewicz", "NONE", "Łukasiewicz", "\xC5\x81ukasiewicz", "en_US"},
                      NameCase{"NoneUtf8OnARussianDesk", "NONE", "Łukasiewicz", "\xC5\x81ukasiewicz", "ru_RU"}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.label); });

// ---------------------------------------------------------------- two runs

class TwoRuns : public RunFixture {};

// The second run reads what the first wrote, and its maxima start again at 0:
// with the large picture shrunk, the second run's largest stored size is a
// re-encoding.
TEST_F(TwoRuns, SecondReadsTheFirstsWritesAndItsMaximaStartAtZero)
{
    const Bytes large = portrait(21, 95, 1.5);
    const Bytes small = portrait(22, 88, 0.2, 400, 300);
    ASSERT_GT(large.size(), 50000u);
    ASSERT_LT(small.size(), 50000u);
    db.addPortrait(1, "Al", "Adams", 1, large);
    db.addPortrait(2, "Bo", "Brown", 2, small);
    const Bytes once = reencode(large);

    connect();
    run();
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxSize")), std::to_string(large.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxWidth")), "480");
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxHeight")), "640");

    run();
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 2");
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxSize")), std::to_string(std::max(once.size(), small.size())));
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxWidth")), "480");
    EXPECT_FALSE(running());

    exitProgram();
    // Written again only when the first re-encoding was still over the limit.
    EXPECT_EQ(db.committedImage(1), afterRun(once));
    EXPECT_EQ(db.committedImage(2), small);
}

// Over the limit, only a smaller re-encoding is written: a large picture
// stored at quality 20 comes back larger at 40 and stays as it is, run after
// run; a picture stored at 95 is written, and the second run writes its
// re-encoding again only where that is smaller still.
TEST_F(TwoRuns, OnlyASmallerReencodingIsWrittenAndASecondRunLeavesTheRest)
{
    const Bytes lowQuality = portrait(23, 20, 3.0, 1100, 1100);
    const Bytes highQuality = portrait(24, 95, 1.5);
    ASSERT_GT(lowQuality.size(), 50000u);
    ASSERT_GT(reencode(lowQuality).size(), lowQuality.size()) << "fixture's re-encoding must be larger";
    ASSERT_LT(reencode(highQuality).size(), highQuality.size()) << "fixture's re-encoding must be smaller";
    db.addPortrait(1, "Al", "Adams", 1, lowQuality);
    db.addPortrait(2, "Bo", "Brown", 2, highQuality);

    connect();
    run();
    EXPECT_EQ(caption(labelNamed(*form, "lblShrunkSize")), std::to_string(reencode(highQuality).size()));
    run();
    EXPECT_TRUE(watcher.boxes().empty());

    exitProgram();
    EXPECT_EQ(db.committedImage(1), lowQuality);
    const Bytes once = reencode(highQuality);
    const Bytes twice = reencode(once);
    EXPECT_EQ(db.committedImage(2), once.size() > 50000 && twice.size() < once.size() ? twice : once);
}

// ---------------------------------------------------------------- failures

class Failures : public RunFixture {};

// A row whose bytes are no JPEG: the run stops there with the codec's message;
// the rows before it stay written, the rows after it are never handled.
TEST_F(Failures, NonJpegBytesStopTheRunAndEarlierWritesStay)
{
    const Bytes first = portrait(31, 93, 1.3);
    const Bytes last = portrait(32, 93, 1.3);
    ASSERT_GT(first.size(), 50000u);
    db.addPortrait(1, "Al", "Adams", 1, first);
    db.addPortrait(2, "Bo", "Brown", 2, tools::bitmapFile(60, 80, 3));
    db.addPortrait(3, "Cy", "Clark", 3, last);
    const Bytes shrunkFirst = reencode(first);

    connect();
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    EXPECT_TRUE(staysTrue([&] { return watcher.boxes().size() == 1; }));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"JPEG error #53."});
    EXPECT_FALSE(running());
    EXPECT_TRUE(buttonNamed(*form, "btnRun")->isEnabled());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "2 of 3");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Brown");
    // Later labels of the row still show the row before it.
    EXPECT_EQ(caption(labelNamed(*form, "lblStreamSize")), std::to_string(first.size()));
    EXPECT_EQ(caption(labelNamed(*form, "lblShrunkSize")), std::to_string(shrunkFirst.size()));

    // Run again: the same row stops it again.
    watcher.clear();
    run();
    ASSERT_TRUE(waitUntil([&] { return !watcher.boxes().empty(); }));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"JPEG error #53."});

    exitProgram();
    // Written by both runs: the second re-encodes the first's bytes and
    // writes them again while they are still over the limit.
    EXPECT_EQ(db.committedImage(1), afterRun(shrunkFirst));
    EXPECT_EQ(db.committedImage(3), last);
}

// A JPG row without picture bytes loads, shows zeros, and fails at the decode;
// the stored picture's box meets the same error at its first drawing.
class EmptyPicture : public RunFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(EmptyPicture, ShowsZerosThenReportsError42Twice)
{
    const Bytes earlier = portrait(41, 90, 0.2);
    ASSERT_LT(earlier.size(), 50000u);
    db.addPortrait(1, "Al", "Adams", 1, earlier);
    db.addEmployee(2);
    db.addPerson(2, "Em", "Empty", 2);
    db.addImage(2, GetParam() ? std::optional<Bytes>(Bytes{}) : std::nullopt, "JPG");

    connect();
    run();
    ASSERT_TRUE(waitUntil([&] { return watcher.boxes().size() >= 2; }));
    EXPECT_TRUE(staysTrue([&] { return watcher.boxes().size() == 2; }));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"JPEG error #42.", "JPEG error #42."}));
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Empty");
    EXPECT_EQ(caption(labelNamed(*form, "lblStreamSize")), "0");
    EXPECT_EQ(caption(labelNamed(*form, "lblWidth")), "0");
    EXPECT_EQ(caption(labelNamed(*form, "lblHeight")), "0");
    // The maxima were last shown for the row before.
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxSize")), std::to_string(earlier.size()));
    EXPECT_NE(imageNamed(*form, "imgOriginal")->Picture(), nullptr);
    EXPECT_FALSE(running());
}

INSTANTIATE_TEST_SUITE_P(Picture, EmptyPicture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "EmptyBlob" : "Null"; });

// ---------------------------------------------------------------- re-entry

class Reentry : public RunFixture {
protected:
    void SetUp() override
    {
        // Adams is the largest; Brown and Clark are smaller than Adams but
        // larger than Adams's re-encoding.
        adams = portrait(51, 95, 1.5);
        brown = portrait(52, 90, 1.0);
        clark = portrait(53, 90, 1.0);
        ASSERT_GT(adams.size(), std::max(brown.size(), clark.size()));
        ASSERT_GT(std::min(brown.size(), clark.size()), reencode(adams).size());
        ASSERT_GT(std::min(brown.size(), clark.size()), 50000u);
        db.addPortrait(1, "Al", "Adams", 1, adams);
        db.addPortrait(2, "Bo", "Brown", 2, brown);
        db.addPortrait(3, "Cy", "Clark", 3, clark);
        connect();
    }

    // Queued now, delivered by the run's first processing of pending messages.
    void whileRunning(std::function<void()> action)
    {
        QMetaObject::invokeMethod(
            form.get(),
            [this, action = std::move(action)] {
                sawRunning = running();
                action();
            },
            Qt::QueuedConnection);
    }

    Bytes adams, brown, clark;
    bool sawRunning = false;
};

TEST_F(Reentry, CloseIsRefusedDuringARunAndAcceptedAfterIt)
{
    std::optional<bool> closedDuring;
    whileRunning([&] { closedDuring = form->close(); });
    run();
    EXPECT_TRUE(sawRunning);
    ASSERT_TRUE(closedDuring.has_value());
    EXPECT_FALSE(*closedDuring);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "3 of 3") << "the run went on to the end";
    EXPECT_FALSE(running());
    EXPECT_TRUE(form->close());
}

// A click on Run inside a run starts a second run at once; it walks every row
// again (reading Adams as the first run wrote it), and when it returns the
// first run finds the listing at its end. The window shows the nested run's
// figures: its maxima never saw Adams's stored picture.
TEST_F(Reentry, ClickOnRunDuringARunNestsAndTheWindowEndsWithTheNestedFigures)
{
    int nestedClicks = 0;
    whileRunning([&] {
        ++nestedClicks;
        test::click(buttonNamed(*form, "btnRun"));
    });
    run();
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(nestedClicks, 1);
    EXPECT_TRUE(watcher.boxes().empty());
    EXPECT_EQ(caption(labelNamed(*form, "lblProgress")), "3 of 3");
    EXPECT_EQ(caption(labelNamed(*form, "lblLastName")), "Clark");
    EXPECT_EQ(caption(labelNamed(*form, "lblMaxSize")), std::to_string(std::max(brown.size(), clark.size())));
    EXPECT_FALSE(running());

    exitProgram();
    const Bytes once = reencode(adams);
    EXPECT_EQ(db.committedImage(1), afterRun(once));
    const Bytes brownOnce = reencode(brown);
    EXPECT_EQ(db.committedImage(2), afterRun(brownOnce));
}

} // namespace
} // namespace dwindle::test
