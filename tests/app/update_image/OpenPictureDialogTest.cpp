// The open-picture dialog, run for real: its filter list as shown and as
// filtering, the file name and entry it remembers, and its preview pane and
// preview window.

#include "DialogAnswers.h"
#include "PictureFiles.h"
#include "tests/support/watchdog/Watchdog.h"

#include "app/PicturePreview.h"
#include "app/TOpenPictureDialog.h"
#include "tests/support/window/WaitUntil.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

using namespace dwindle;
using namespace dwindle::test;

namespace {

// The seven entries in the order the dialog must list them; the first, All, carries the patterns
// of every later entry, joined by semicolons.
const QStringList kShownFilters = {
    "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)",
    "JPEG Image File (*.jpg)",
    "JPEG Image File (*.jpeg)",
    "Bitmaps (*.bmp)",
    "Icons (*.ico)",
    "Enhanced Metafiles (*.emf)",
    "Metafiles (*.wmf)",
};

// A folder with one file of each kind the dialog knows and one it does not.
class OpenPictureDialogTest : public ::testing::Test {
protected:
    // Eight files: four real pictures of distinct sizes so the preview captions can tell them
    // apart, two metafile names holding filler bytes, a text file that no entry matches, and
    // bad.jpg, whose picture extension hides content that is not a picture.
    void SetUp() override
    {
        // A fatal failure here stops SetUp, and gtest then skips the test body, so no test runs
        // against a folder that does not exist.
        ASSERT_TRUE(dir_.isValid());
        writeJpegFile(path("a.jpg"), 40, 30);
        writeJpegFile(path("b.jpeg"), 16, 64);
        writeImageFile(path("c.bmp"), 20, 10, "BMP");
        writeImageFile(path("d.ico"), 32, 32, "ICO");
        writeBytes(path("e.emf"), QByteArray(64, '\1'));
        writeBytes(path("f.wmf"), QByteArray(64, '\2'));
        writeBytes(path("g.txt"), "text");
        writeBytes(path("bad.jpg"), "not a picture at all");
    }

    // Absolute path inside the fixture's folder; FileName() is compared against this form,
    // including for names typed without a folder.
    QString path(const QString& name) const { return QDir(dir_.path()).absoluteFilePath(name); }

    // The files (not folders) that the dialog's view lists in the folder.
    QSet<QString> listedFiles(QFileDialog* dialog) const
    {
        QSet<QString> names;
        // The dialog's own file system model, found among its children; without one the set stays
        // empty, so the caller's wait fails.
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (model == nullptr)
            return names;
        // QFileSystemModel fills a folder asynchronously, so rowCount can be 0 at first; callers
        // poll through waitUntil instead of reading once.
        const QModelIndex root = model->index(dir_.path());
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            // Folders are skipped, and names are bare file names, matching the sets in the
            // expected table.
            if (!model->isDir(index))
                names.insert(model->fileName(index));
        }
        return names;
    }

    QTemporaryDir dir_;
};

TEST_F(OpenPictureDialogTest, FilterListIsBuiltFromTheRegisteredFormatsNewestFirst)
{
    // No parent and never shown: the filter data is checked as the object holds it.
    TOpenPictureDialog dialog(nullptr);
    // Sizes are checked first so the index loop below cannot run past the end of Filters().
    ASSERT_EQ(dialog.Filters().size(), kShownFilters.size());
    for (int i = 0; i < kShownFilters.size(); ++i)
        EXPECT_EQ(dialog.Filters()[i].Description, kShownFilters[i]) << "entry " << i + 1;
    EXPECT_EQ(dialog.Filters()[0].Patterns, QStringList({"*.jpg", "*.jpeg", "*.bmp", "*.ico", "*.emf", "*.wmf"}));
    EXPECT_EQ(dialog.Filters()[3].Patterns, QStringList({"*.bmp"}));
    // The flat form joins every description and its patterns with '|', and the patterns of one
    // entry with ';'.
    EXPECT_EQ(dialog.Filter(), "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
                               "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
                               "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
    // FilterIndex counts from 1, so 1 is All; the combo box indexes used below count from 0, e.g.
    // combo entry 3 (Bitmaps) is FilterIndex 4.
    EXPECT_EQ(dialog.FilterIndex(), 1);
    EXPECT_TRUE(dialog.FileName().isEmpty());
}

// Each entry as the user sees it in the dialog, and the files it lets through.
TEST_F(OpenPictureDialogTest, EveryEntryShowsItsTextAndFiltersByItsPatterns)
{
    // One set per entry, in kShownFilters order; bad.jpg passes the *.jpg entries because
    // filtering goes by name, not content, and g.txt passes none.
    const QList<QSet<QString>> expected = {
        {"a.jpg", "bad.jpg", "b.jpeg", "c.bmp", "d.ico", "e.emf", "f.wmf"},
        {"a.jpg", "bad.jpg"},
        {"b.jpeg"},
        {"c.bmp"},
        {"d.ico"},
        {"e.emf"},
        {"f.wmf"},
    };
    TOpenPictureDialog dialog(nullptr);
    dialog.SetFileName(path("a.jpg")); // opens in the fixture's folder
    // All checks run inside the open dialog; answer->answered() afterwards shows the handler ran,
    // so a dialog that never opened cannot pass silently.
    auto answer = whenFileDialogOpens([&](QFileDialog* fd) {
        QComboBox* combo = filterCombo(fd);
        ASSERT_NE(combo, nullptr);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        EXPECT_EQ(shown, kShownFilters);
        // Opens on combo entry 0, All, in line with FilterIndex 1.
        EXPECT_EQ(combo->currentIndex(), 0);
        for (int i = 0; i < expected.size(); ++i) {
            chooseFilterEntry(fd, i);
            // Filtering settles only after the model reloads, so the listing is polled; on failure
            // the message prints what was listed.
            EXPECT_TRUE(waitUntil([&] { return listedFiles(fd) == expected[i]; }))
                << "entry " << i + 1 << " lists " << QStringList(listedFiles(fd).values()).join(' ').toStdString();
        }
        // Rejecting makes Execute return false, checked just below.
        fd->reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(answer->answered());
}

// Two confirmed uses and a cancelled one between others: each use starts with
// the file and entry that the last confirmed use chose.
TEST_F(OpenPictureDialogTest, RemembersFileAndEntryOfTheLastConfirmedUse)
{
    TOpenPictureDialog dialog(nullptr);

    // First use: nothing chosen yet, so the dialog opens on All with an empty name.
    auto first = whenFileDialogOpens([&](QFileDialog* fd) {
        EXPECT_EQ(filterCombo(fd)->currentIndex(), 0);
        EXPECT_TRUE(fileNameEdit(fd)->text().isEmpty());
        chooseFilterEntry(fd, 3); // Bitmaps
        typeFileNameAndOpen(fd, path("c.bmp"));
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(first->answered());
    EXPECT_EQ(dialog.FileName(), path("c.bmp"));
    // Combo entry 3 is remembered as FilterIndex 4.
    EXPECT_EQ(dialog.FilterIndex(), 4);

    // Shared check for later uses: the confirmed entry, the bare file name in the edit, and the
    // confirmed file's folder as the current directory.
    auto opensAsConfirmed = [&](QFileDialog* fd) {
        EXPECT_EQ(filterCombo(fd)->currentText(), "Bitmaps (*.bmp)");
        EXPECT_EQ(fileNameEdit(fd)->text(), "c.bmp");
        EXPECT_EQ(QDir(fd->directory()).absolutePath(), QDir(dir_.path()).absolutePath());
    };
    // Changes both entry and name, then cancels with Escape; neither change may be kept.
    auto cancelled = whenFileDialogOpens([&](QFileDialog* fd) {
        opensAsConfirmed(fd);
        chooseFilterEntry(fd, 1);
        fileNameEdit(fd)->setText("a.jpg");
        QTest::keyClick(fd, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(cancelled->answered());
    // Still the first use's file and entry, so the third use must again open as confirmed.
    EXPECT_EQ(dialog.FileName(), path("c.bmp"));
    EXPECT_EQ(dialog.FilterIndex(), 4);

    // A typed name of a file that does not exist is returned as it is.
    auto third = whenFileDialogOpens([&](QFileDialog* fd) {
        opensAsConfirmed(fd);
        chooseFilterEntry(fd, 2);
        // The bare name is resolved against the dialog's folder, giving path("missing.jpeg");
        // combo entry 2 gives FilterIndex 3.
        typeFileNameAndOpen(fd, "missing.jpeg");
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), path("missing.jpeg"));
    EXPECT_EQ(dialog.FilterIndex(), 3);
}

struct PreviewCase {
    const char* file;
    const char* caption; // the line above the picture
    QSize picture;       // empty: "(None)"
};

// Lets gtest name a case by its file in failure output instead of dumping raw bytes.
void PrintTo(const PreviewCase& c, std::ostream* os)
{
    *os << c.file;
}

// The same folder fixture, run once per PreviewCase.
class PreviewPaneTest : public OpenPictureDialogTest, public ::testing::WithParamInterface<PreviewCase> {};

// Typing a name in the dialog selects the file; the pane follows it.
TEST_P(PreviewPaneTest, ShowsThePictureOfTheSelectedFile)
{
    const PreviewCase& c = GetParam();
    TOpenPictureDialog dialog(nullptr);
    // g.txt puts the dialog in the fixture folder on a file with no picture, so the pane starts
    // empty and Preview disabled.
    dialog.SetFileName(path("g.txt"));
    auto answer = whenFileDialogOpens([&](QFileDialog* fd) {
        // Widgets are found by object name; if any is missing the handler stops before the checks
        // that would dereference it.
        auto* caption = fd->findChild<QLabel*>("picturePreviewLabel");
        auto* button = fd->findChild<QPushButton*>("picturePreviewButton");
        auto* pane = fd->findChild<TPicturePane*>("picturePreviewImage");
        ASSERT_TRUE(caption && button && pane);
        EXPECT_EQ(caption->text(), "Picture:");
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), "Preview");

        // Setting the edit's text selects the file; the checks right after expect the pane to have
        // followed at once, without waiting.
        fileNameEdit(fd)->setText(QString::fromLatin1(c.file));
        EXPECT_EQ(caption->text(), QString::fromLatin1(c.caption));
        // A file without a picture leaves a null picture whose size is 0x0.
        EXPECT_EQ(pane->Picture().isNull(), c.picture.isEmpty());
        EXPECT_EQ(pane->Picture().size(), c.picture.isEmpty() ? QSize(0, 0) : c.picture);
        EXPECT_EQ(button->isEnabled(), !c.picture.isEmpty());
        if (!c.picture.isEmpty()) {
            // Scaled to fit, proportions kept, centred.
            const QRect r = pane->PictureRect();
            EXPECT_TRUE(pane->rect().contains(r));
            // Scaled to fit: one side fills the pane exactly, the other lies within it.
            EXPECT_TRUE(r.width() == pane->width() || r.height() == pane->height());
            // Whole-pixel rounding shifts the ratio slightly, hence the 0.05 tolerance; for 16x64
            // the expected ratio is 0.25.
            EXPECT_NEAR(double(r.width()) / r.height(), double(c.picture.width()) / c.picture.height(), 0.05);
            // Centring may be off by one pixel when the spare space is odd.
            EXPECT_LE(std::abs(r.center().x() - pane->rect().center().x()), 1);
            EXPECT_LE(std::abs(r.center().y() - pane->rect().center().y()), 1);
        }
        fd->reject();
    });
    // The handler ends by rejecting, so Execute's result carries nothing to check.
    dialog.Execute();
    EXPECT_TRUE(answer->answered());
}

// Decodable files change the caption to their size in parentheses after a leading blank, e.g. "
// (40x30)"; the other five keep "Picture:". The name generator turns "a.jpg" into "a_jpg", since
// gtest test names take only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, PreviewPaneTest,
                         ::testing::Values(PreviewCase{"a.jpg", " (40x30)", {40, 30}},
                                           PreviewCase{"b.jpeg", " (16x64)", {16, 64}},
                                           PreviewCase{"c.bmp", " (20x10)", {20, 10}},
                                           PreviewCase{"d.ico", " (32x32)", {32, 32}},
                                           PreviewCase{"e.emf", "Picture:", {}}, PreviewCase{"f.wmf", "Picture:", {}},
                                           PreviewCase{"g.txt", "Picture:", {}}, PreviewCase{"bad.jpg", "Picture:", {}},
                                           PreviewCase{"missing.jpg", "Picture:", {}}),
                         [](const auto& p) { return QString(p.param.file).replace('.', '_').toStdString(); });

// The Preview button and a double click open the preview window; Escape closes it.
TEST_F(OpenPictureDialogTest, PreviewWindowOpensFromButtonAndDoubleClick)
{
    TOpenPictureDialog dialog(nullptr);
    // a.jpg is 40x30, so the preview window should be 50x40, as previewWindowSize gives below.
    dialog.SetFileName(path("a.jpg"));
    int opened = 0;
    // Called for each preview window; the count lets the last check confirm that the button and
    // the double click each opened one.
    auto checkAndEscape = [&](QDialog* window) {
        ++opened;
        EXPECT_EQ(window->windowTitle(), "Preview");
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
        EXPECT_EQ(window->size(), QSize(50, 40));
        EXPECT_LT(window->minimumSize().width(), window->maximumSize().width()); // sizeable
        const QRect screen = window->screen()->geometry();
        // manhattanLength adds the x and y offsets, so the two centres may differ by two pixels in
        // total.
        EXPECT_LE((window->frameGeometry().center() - screen.center()).manhattanLength(), 2);
        auto* pane = window->findChild<TPicturePane*>();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->Picture().size(), QSize(40, 30));
        // Escape closes the window; answered() is checked right after each click, so the window
        // must have opened and closed by then.
        QTest::keyClick(window, Qt::Key_Escape);
    };
    auto answer = whenFileDialogOpens([&](QFileDialog* fd) {
        auto* button = fd->findChild<QPushButton*>("picturePreviewButton");
        auto* pane = fd->findChild<TPicturePane*>("picturePreviewImage");
        ASSERT_TRUE(button && pane);
        ASSERT_TRUE(button->isEnabled());
        {
            auto preview = whenPreviewWindowOpens(checkAndEscape);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_TRUE(preview->answered());
        }
        {
            auto preview = whenPreviewWindowOpens(checkAndEscape);
            // The double click lands on the pane's centre, where the picture is drawn.
            QTest::mouseDClick(pane, Qt::LeftButton, {}, pane->rect().center());
            EXPECT_TRUE(preview->answered());
        }
        fd->reject();
    });
    dialog.Execute();
    EXPECT_TRUE(answer->answered());
    EXPECT_EQ(opened, 2);
}

TEST(PreviewWindowSize, PictureWithTenPixelsToSpareAtMostThreeQuartersOfTheMonitor)
{
    // Each axis is clamped on its own to the picture side plus 10, at most three quarters of the
    // monitor side; e.g. 2000x100 on 1024x768 gives min(2010, 768) by min(110, 576), that is
    // 768x110.
    EXPECT_EQ(previewWindowSize({40, 30}, {1024, 768}), QSize(50, 40));
    EXPECT_EQ(previewWindowSize({2000, 100}, {1024, 768}), QSize(768, 110));
    EXPECT_EQ(previewWindowSize({100, 3000}, {1024, 768}), QSize(110, 576));
    EXPECT_EQ(previewWindowSize({5000, 5000}, {1920, 1080}), QSize(1440, 810));
}

// Selecting something that is not a regular file, under a picture's
// extension, neither blocks the dialog nor reads for ever: a FIFO without a
// writer, links to devices that never end, a folder. The pane shows
// "(None)", the line "Picture:" and the Preview button is disabled.
TEST(PreviewOfSpecialFiles, ShowsNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    // mkfifo returns 0 on success; the FIFO must exist before any preview is tried.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.absoluteFilePath("pipe.jpg")).constData(), 0600), 0);
    // Symbolic links give device files a picture extension, so filters by name let them through.
    ASSERT_TRUE(QFile::link("/dev/zero", folder.absoluteFilePath("zero.jpg")));
    ASSERT_TRUE(QFile::link("/dev/urandom", folder.absoluteFilePath("random.bmp")));
    ASSERT_TRUE(folder.mkdir("folder.jpeg"));
    // A real picture to step back to, so each special file has to clear a picture that is already
    // shown.
    writeJpegFile(folder.absoluteFilePath("real.jpg"), 40, 30);
    const QStringList names = {"pipe.jpg", "zero.jpg", "random.bmp", "folder.jpeg"};

    for (const QString& name : names) {
        // One guard per path, named after it, so a hang reports which path blocked.
        test::Watchdog guard("preview of " + name.toStdString(), std::chrono::seconds(20));
        // loadPreviewPicture is checked on its own first, outside any dialog.
        EXPECT_TRUE(loadPreviewPicture(folder.absoluteFilePath(name)).isNull()) << name.toStdString();
    }

    TOpenPictureDialog dialog(nullptr);
    dialog.SetFileName(folder.absoluteFilePath("real.jpg"));
    auto answer = whenFileDialogOpens([&](QFileDialog* fd) {
        auto* caption = fd->findChild<QLabel*>("picturePreviewLabel");
        auto* button = fd->findChild<QPushButton*>("picturePreviewButton");
        auto* pane = fd->findChild<TPicturePane*>("picturePreviewImage");
        ASSERT_TRUE(caption && button && pane);
        for (const QString& name : names) {
            // Back to real.jpg before each name, so an empty pane cannot be left over from the
            // previous special file.
            fileNameEdit(fd)->setText("real.jpg");
            // If the real picture did not show, the checks below would pass for the wrong reason,
            // so the handler stops here.
            ASSERT_EQ(caption->text(), " (40x30)");
            test::Watchdog guard("the dialog's preview of " + name.toStdString(), std::chrono::seconds(20));
            fileNameEdit(fd)->setText(name);
            EXPECT_EQ(caption->text(), "Picture:") << name.toStdString();
            EXPECT_TRUE(pane->Picture().isNull()) << name.toStdString();
            EXPECT_FALSE(button->isEnabled()) << name.toStdString();
        }
        fd->reject();
    });
    dialog.Execute();
    EXPECT_TRUE(answer->answered());
}

} // namespace
