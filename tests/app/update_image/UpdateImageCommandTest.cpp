// The hidden Update Image command on the real window, connected to a test
// database on the real server. Its dialogs are the real ones, answered by
// typing and key presses; failures are read from the message boxes that the
// window's default handler shows.

#include "DialogAnswers.h"
#include "PictureFiles.h"
#include "tests/support/watchdog/Watchdog.h"
#include "tools/JpegFixtures.h"

#include "app/TButton.h"
#include "app/TImage.h"
#include "app/TLabel.h"
#include "app/TOpenPictureDialog.h"
#include "app/TProgressBar.h"
#include "core/Stream.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"
#include "picture/JPEGImage.h"
#include "tests/support/window/MessageBoxWatcher.h"
#include "tests/support/window/WaitUntil.h"
#include "tests/support/window/WindowFixture.h"
#include "tests/support/window/WindowTestAccess.h"
#include "tools/TestDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

using namespace dwindle;
using namespace dwindle::test;
using dwindle::tools::TempDir;
using dwindle::tools::TestDatabase;

namespace {

Bytes toBytes(const QByteArray& a)
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(a.constData()),
                 reinterpret_cast<const std::uint8_t*>(a.constData()) + a.size());
}

// The picture type as the program's own client reads it, on a connection of its own.
std::string storedType(const TestDatabase& db, std::int32_t imageId)
{
    TIBDatabase connection("dbCheck");
    connection.SetDatabaseName(db.connectionString());
    connection.SetParams(credentialParams());
    connection.SetConnected(true);
    TIBTransaction transaction(connection, "trCheck");
    TIBQuery query("qryType", connection, {"select imagetype from images where imageid = " + std::to_string(imageId)});
    query.Open();
    const std::string type = query.FieldByName("IMAGETYPE").AsString();
    query.Close();
    return type;
}

// How many descriptors of this process have the file open.
int openDescriptors(const QString& path)
{
    int count = 0;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path.toStdString());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const auto link = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && link == target)
            ++count;
    }
    return count;
}

// Everything on the window apart from the re-encoded side, and that side.
struct WindowState {
    QStringList otherCaptions;
    const TJPEGImage* original = nullptr;
    int pbMax = 0, pbPosition = 0;
    bool connectEnabled = false, runEnabled = false, updateVisible = false, running = false;
    QStringList shrunkCaptions;
    const TJPEGImage* shrunk = nullptr;

    bool sameApartFromShrunkSide(const WindowState& o) const
    {
        return otherCaptions == o.otherCaptions && original == o.original && pbMax == o.pbMax &&
               pbPosition == o.pbPosition && connectEnabled == o.connectEnabled && runEnabled == o.runEnabled &&
               updateVisible == o.updateVisible && running == o.running;
    }
    bool operator==(const WindowState& o) const
    {
        return sameApartFromShrunkSide(o) && shrunkCaptions == o.shrunkCaptions && shrunk == o.shrunk;
    }
};

WindowState stateOf(const TfrmDwindle& f)
{
    WindowState s;
    for (const char* name : {"lblStreamSize", "lblWidth", "lblHeight", "lblQuality", "lblMaxSize", "lblMaxWidth",
                             "lblMaxHeight", "lblFirstName", "lblLastName", "lblProgress"})
        s.otherCaptions << labelNamed(f, name)->Caption();
    s.original = imageNamed(f, "imgOriginal")->Picture();
    s.pbMax = progressBarNamed(f, "pbCount")->Max();
    s.pbPosition = progressBarNamed(f, "pbCount")->Position();
    s.connectEnabled = buttonNamed(f, "btnConnect")->isEnabled();
    s.runEnabled = buttonNamed(f, "btnRun")->isEnabled();
    s.updateVisible = buttonNamed(f, "btnUpdateImage")->isVisible();
    s.running = TfrmDwindleTestAccess::Running(f);
    for (const char* name : {"lblShrunkSize", "lblShrunkWidth", "lblShrunkHeight", "lblShrunkQuality"})
        s.shrunkCaptions << labelNamed(f, name)->Caption();
    s.shrunk = imageNamed(f, "imgShrunk")->Picture();
    return s;
}

class UpdateImageCommand : public WindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files_.isValid());
        db.addPortrait(1, "Ann", "Archer", 7, original7_);
        db.addPortrait(2, "Bob", "Baker", 8, original8_);
        // Pictures under the ids that answers of 0 or less would name: an
        // answer that is not greater than 0 must not reach them.
        db.addPortrait(3, "Cy", "Cole", 0, original0_);
        db.addPortrait(4, "Di", "Dunn", -7, originalMinus7_);
        watcher.setDialogHandler([this](QWidget* w) { answerDialog(w); });
        openWindow();
    }

    // The hidden button's click, through the window's own handler guard.
    void runCommand() { buttonNamed(*form, "btnUpdateImage")->click(); }

    // Answers: the file typed into the open dialog, and the text typed into
    // the input box (nullopt: Escape).
    void answerWith(const QString& file, std::optional<QString> id)
    {
        onFileDialog = [file](QFileDialog* d) { typeFileNameAndOpen(d, file); };
        onInputBox = [id](QInputDialog* b) {
            if (id)
                typeAnswerAndConfirm(b, *id);
            else
                QTest::keyClick(inputEdit(b), Qt::Key_Escape);
        };
    }

    // Ends the window as the program ends (its transaction committed), then
    // reads the picture on another connection.
    std::optional<Bytes> committedAfterExit(std::int32_t imageId)
    {
        form.reset();
        return db.committedImage(imageId);
    }

    QString file(const QString& name) const { return QDir(files_.path()).absoluteFilePath(name); }

    std::function<void(QFileDialog*)> onFileDialog;
    std::function<void(QInputDialog*)> onInputBox;
    int fileDialogs = 0;
    int inputBoxes = 0;
    QString inputBoxSelection; // the selected text when the box opened

    const Bytes original7_ = tools::randomBytes(3000, 7);
    const Bytes original8_ = tools::randomBytes(2000, 8);
    const Bytes original0_ = tools::randomBytes(1000, 10);
    const Bytes originalMinus7_ = tools::randomBytes(1000, 11);
    QTemporaryDir files_;

private:
    void answerDialog(QWidget* w)
    {
        QPointer<QWidget> dialog(w);
        if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            ++fileDialogs;
            if (onFileDialog)
                onFileDialog(fd);
        } else if (auto* box = qobject_cast<QInputDialog*>(w)) {
            ++inputBoxes;
            inputBoxSelection = inputEdit(box) ? inputEdit(box)->selectedText() : QString();
            EXPECT_EQ(box->windowTitle(), "ImageID to Update");
            EXPECT_EQ(box->labelText(), "ImageId");
            if (onInputBox)
                onInputBox(box);
        }
        if (QWidget* still = dialog.data(); still != nullptr && still->isVisible()) {
            ADD_FAILURE() << "unexpected or unanswered dialog \"" << still->windowTitle().toStdString() << "\"";
            if (auto* d = qobject_cast<QDialog*>(still))
                d->reject();
        }
    }
};

// The portrait of the tests: a JPEG at quality 95 from Qt's writer, so its
// bytes cannot be what the program would have encoded.
TEST_F(UpdateImageCommand, StoresTheFileByteForByteUnderTheTypedId)
{
    const QByteArray bytes = writeJpegFile(file("portrait.jpg"), 640, 480);
    clickConnect();
    const WindowState before = stateOf(*form);
    answerWith(file("portrait.jpg"), "7");
    runCommand();

    EXPECT_TRUE(watcher.boxes().empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(inputBoxes, 1);
    EXPECT_EQ(inputBoxSelection, "0");
    const WindowState after = stateOf(*form);
    EXPECT_TRUE(after.sameApartFromShrunkSide(before));
    EXPECT_EQ(after.shrunkCaptions, QStringList({QString::number(bytes.size()), "640", "480", "90"}));
    ASSERT_NE(after.shrunk, nullptr);
    const TMemoryStream* shown = imageNamed(*form, "imgShrunk")->Picture()->Data()->Data.get();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(shown->Memory()), static_cast<int>(shown->Size())), bytes);
    EXPECT_EQ(openDescriptors(file("portrait.jpg")), 0);

    // Written in the window's transaction: others see it only after the
    // program's normal end.
    EXPECT_EQ(db.committedImage(7), original7_);
    EXPECT_EQ(committedAfterExit(7), toBytes(bytes));
    EXPECT_EQ(db.committedImage(8), original8_);
    EXPECT_EQ(storedType(db, 7), "JPG");
}

struct AnswerCase {
    const char* name;
    std::optional<QString> typed; // nullopt: Escape
    bool writes;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateImageAnswers : public UpdateImageCommand, public ::testing::WithParamInterface<AnswerCase> {};

// Only an answer that reads as a number greater than 0 writes; none of the
// others writes or shows anything. The file is shown either way.
TEST_P(UpdateImageAnswers, WritesOnlyForAPositiveId)
{
    const QByteArray bytes = writeJpegFile(file("portrait.jpg"), 33, 21);
    clickConnect();
    answerWith(file("portrait.jpg"), GetParam().typed);
    runCommand();

    EXPECT_TRUE(watcher.boxes().empty()) << ::testing::PrintToString(boxTexts());
    EXPECT_EQ(inputBoxes, 1);
    EXPECT_EQ(stateOf(*form).shrunkCaptions, QStringList({QString::number(bytes.size()), "33", "21", "90"}));
    EXPECT_EQ(committedAfterExit(7), GetParam().writes ? toBytes(bytes) : original7_);
    EXPECT_EQ(db.committedImage(8), original8_);
    EXPECT_EQ(db.committedImage(0), original0_);
    EXPECT_EQ(db.committedImage(-7), originalMinus7_);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, UpdateImageAnswers,
    ::testing::Values(AnswerCase{"Zero", QString("0"), false}, AnswerCase{"Empty", QString(""), false},
                      AnswerCase{"Negative", QString("-7"), false}, AnswerCase{"Letters", QString("abc"), false},
                      AnswerCase{"TrailingBlank", QString("7 "), false}, AnswerCase{"Escape", std::nullopt, false},
                      AnswerCase{"Seven", QString("7"), true}, AnswerCase{"LeadingBlanks", QString("  7"), true},
                      AnswerCase{"Hexadecimal", QString("$7"), true}, AnswerCase{"ZeroX", QString("0x07"), true}),
    [](const auto& p) { return std::string(p.param.name); });

// An id of no picture writes nothing and says nothing. The next use starts
// with the same file; cancelling it changes nothing on the window.
TEST_F(UpdateImageCommand, IdOfNoPictureChangesNothingAndNextUseStartsWithTheSameFile)
{
    writeJpegFile(file("portrait.jpg"), 20, 20);
    clickConnect();
    answerWith(file("portrait.jpg"), "99");
    runCommand();
    EXPECT_TRUE(watcher.boxes().empty()) << ::testing::PrintToString(boxTexts());

    const WindowState before = stateOf(*form);
    onFileDialog = [](QFileDialog* d) {
        EXPECT_EQ(fileNameEdit(d)->text(), "portrait.jpg");
        EXPECT_EQ(filterCombo(d)->currentIndex(), 0);
        QTest::keyClick(d, Qt::Key_Escape);
    };
    runCommand();
    EXPECT_EQ(fileDialogs, 2);
    EXPECT_EQ(inputBoxes, 1);
    EXPECT_TRUE(stateOf(*form) == before);
    EXPECT_TRUE(watcher.boxes().empty());

    EXPECT_EQ(committedAfterExit(7), original7_);
    EXPECT_EQ(db.committedImage(8), original8_);
}

// A file that is not JPEG data, chosen through the Bitmaps entry: the codec's
// error, no input box, the window as it was, the file closed again.
TEST_F(UpdateImageCommand, BitmapIsRefusedBeforeTheInputBox)
{
    writeImageFile(file("picture.bmp"), 20, 10, "BMP");
    clickConnect();
    const WindowState before = stateOf(*form);
    onFileDialog = [this](QFileDialog* d) {
        chooseFilterEntry(d, 3);
        typeFileNameAndOpen(d, file("picture.bmp"));
    };
    runCommand();

    EXPECT_EQ(boxTexts(), std::vector<std::string>{"JPEG error #53."});
    EXPECT_EQ(watcher.boxes().at(0).icon, QMessageBox::Critical);
    EXPECT_EQ(inputBoxes, 0);
    EXPECT_TRUE(stateOf(*form) == before);
    EXPECT_EQ(openDescriptors(file("picture.bmp")), 0);
    EXPECT_EQ(TfrmDwindleTestAccess::dlgOpenImage(*form)->FilterIndex(), 4);
    EXPECT_EQ(committedAfterExit(7), original7_);
}

TEST_F(UpdateImageCommand, MissingFileGivesTheOpenError)
{
    clickConnect();
    const WindowState before = stateOf(*form);
    onFileDialog = [this](QFileDialog* d) { typeFileNameAndOpen(d, file("missing.jpg")); };
    runCommand();

    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Cannot open file \"" + file("missing.jpg").toStdString() +
                                                   "\". No such file or directory."});
    EXPECT_EQ(inputBoxes, 0);
    EXPECT_TRUE(stateOf(*form) == before);
    EXPECT_EQ(committedAfterExit(7), original7_);
}

// An empty file (named without an extension: only the content counts) loads
// with 0 x 0 and is stored as an empty picture. Its first drawing fails once
// with the codec's error for no data.
TEST_F(UpdateImageCommand, EmptyFileStoresAnEmptyPicture)
{
    writeBytes(file("empty"), {});
    clickConnect();
    answerWith(file("empty"), "7");
    runCommand();
    imageNamed(*form, "imgShrunk")->repaint();
    ASSERT_TRUE(test::waitUntil([&] { return !boxTexts().empty(); }));

    EXPECT_EQ(stateOf(*form).shrunkCaptions, QStringList({"0", "0", "0", "90"}));
    EXPECT_EQ(inputBoxes, 1);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"JPEG error #42."});
    EXPECT_EQ(committedAfterExit(7), Bytes{});
    EXPECT_EQ(db.committedImage(8), original8_);
}

// The store refuses the write (the connection is gone): its error is shown,
// the file stays shown, and the file is closed.
TEST_F(UpdateImageCommand, RefusedWriteIsShownAndTheFileClosed)
{
    const QByteArray bytes = writeJpegFile(file("portrait.jpg"), 24, 12);
    clickConnect();
    answerWith(file("portrait.jpg"), "7");
    db.killOtherAttachments();
    runCommand();

    ASSERT_EQ(watcher.boxes().size(), 1u);
    EXPECT_FALSE(watcher.boxes().at(0).text.isEmpty());
    EXPECT_EQ(stateOf(*form).shrunkCaptions, QStringList({QString::number(bytes.size()), "24", "12", "90"}));
    EXPECT_EQ(openDescriptors(file("portrait.jpg")), 0);
    form.reset();
    EXPECT_EQ(db.committedImage(7), original7_);
}

// Before Connect there is no store to write to: the command is refused with a
// message and asks for nothing.
TEST_F(UpdateImageCommand, RefusedBeforeConnect)
{
    const WindowState before = stateOf(*form);
    runCommand();

    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"Cannot update an image: not connected to the database. Click Connect first."});
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_TRUE(stateOf(*form) == before);
    EXPECT_EQ(committedAfterExit(7), original7_);
}

// A path that is not a regular file is refused at once with the open failure:
// a FIFO without a writer (whose plain open waits for one for ever) and
// devices that never end. No input box, nothing written, the window as it
// was. (A folder typed into the dialog opens the folder instead of being
// chosen.)
struct SpecialPath {
    const char* name;
    std::function<QString(const QString& folder)> make; // the path, made in folder when needed
};

void PrintTo(const SpecialPath& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateImageSpecialPaths : public UpdateImageCommand, public ::testing::WithParamInterface<SpecialPath> {};

TEST_P(UpdateImageSpecialPaths, AreRefusedWithTheOpenError)
{
    const QString path = GetParam().make(files_.path());
    clickConnect();
    const WindowState before = stateOf(*form);
    answerWith(path, "7");
    {
        test::Watchdog guard("Update Image on " + path.toStdString(), std::chrono::seconds(30));
        runCommand();
    }

    EXPECT_EQ(boxTexts(),
              std::vector<std::string>{"Cannot open file \"" + path.toStdString() + "\". Not a regular file."});
    EXPECT_EQ(inputBoxes, 0);
    EXPECT_TRUE(stateOf(*form) == before);
    EXPECT_EQ(committedAfterExit(7), original7_);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UpdateImageSpecialPaths,
    ::testing::Values(SpecialPath{"Fifo",
                                  [](const QString& folder) {
                                      const QString fifo = QDir(folder).absoluteFilePath("pipe.jpg");
                                      EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
                                      return fifo;
                                  }},
                      SpecialPath{"DevZero", [](const QString&) { return QString("/dev/zero"); }},
                      SpecialPath{"DevUrandom", [](const QString&) { return QString("/dev/urandom"); }},
                      SpecialPath{"LinkToDevZero",
                                  [](const QString& folder) {
                                      const QString link = QDir(folder).absoluteFilePath("zero.jpg");
                                      EXPECT_TRUE(QFile::link("/dev/zero", link));
                                      return link;
                                  }}),
    [](const auto& p) { return std::string(p.param.name); });

// A file that is a decoding time bomb (a progressive picture of thousands of
// scans) loads and is shown with its figures; the box's first drawing stops
// at the scan limit and reports it once, instead of holding the window.
TEST_F(UpdateImageCommand, PictureOfThousandsOfScansStopsAtTheScanLimit)
{
    const Bytes bomb =
        tools::repeatLastScan(tools::makeJpeg({.width = 2048, .height = 2048, .progressive = true}), 5000);
    writeBytes(file("bomb.jpg"),
               QByteArray(reinterpret_cast<const char*>(bomb.data()), static_cast<qsizetype>(bomb.size())));
    clickConnect();
    answerWith(file("bomb.jpg"), "0");
    {
        test::Watchdog guard("showing a picture of 5000 scans", std::chrono::seconds(30));
        runCommand();
        imageNamed(*form, "imgShrunk")->repaint();
        ASSERT_TRUE(test::waitUntil([&] { return !boxTexts().empty(); }));
        // A second paint shows what the refused decode left, without a second box.
        imageNamed(*form, "imgShrunk")->repaint();
        EXPECT_TRUE(staysTrue([&] { return boxTexts().size() == 1; }));
    }

    EXPECT_EQ(inputBoxes, 1);
    EXPECT_EQ(stateOf(*form).shrunkCaptions, QStringList({QString::number(bomb.size()), "2048", "2048", "90"}));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"JPEG error: the picture has more than 100 scans."});
    EXPECT_EQ(committedAfterExit(7), original7_);
}

} // namespace
