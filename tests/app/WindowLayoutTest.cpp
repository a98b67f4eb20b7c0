// The window as a user first sees it: every control against the window's
// tables (name, class, place, size, caption, font, colour, state), the frame,
// the start-up focus and the keyboard's reach.

#include "app/TButton.h"
#include "app/TImage.h"
#include "app/TLabel.h"
#include "app/TProgressBar.h"
#include "app/TfrmDwindle.h"
#include "tests/support/window/WindowTestAccess.h"
#include "tools/TestDatabase.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <cmath>

namespace dwindle {
namespace {

using test::buttonNamed;
using test::imageNamed;
using test::labelNamed;
using test::progressBarNamed;

enum class Kind { Image, Caption, Value, Button, Bar };

// One row per direct child of the window. The figures are design units that scaled() converts
// before comparing, except label widths, which are checked unscaled and only in the design font;
// every other label size comes from its own text.
struct ControlRow {
    const char* name;
    Kind kind;
    // Caption and Value rows both become TLabel controls; the kind decides only the class name the
    // row expects and the label's colour, black for captions and blue for values.
    int left, top, width, height; // as the tables give them, for a 13-pixel "0"
    const char* caption;          // labels and buttons
    // Font weight, enabled state and visibility are compared as they are right after SetUp shows
    // the window.
    bool bold;
    bool enabled;
    bool visible;
};

// Every control of the window in the order the window creates it, with the
// place, size, caption and state it has when the window first shows.
const ControlRow kControls[] = {
    {"imgOriginal", Kind::Image, 328, 16, 313, 313, "", false, true, true},
    {"lblStreamSizeBlurb", Kind::Caption, 16, 48, 68, 13, "Stream Size", true, true, true},
    {"lblStreamSize", Kind::Value, 128, 48, 36, 13, "00000", true, true, true},
    {"Label1", Kind::Caption, 16, 64, 34, 13, "Width", true, true, true},
    {"lblWidth", Kind::Value, 128, 64, 36, 13, "00000", true, true, true},
    {"Label3", Kind::Caption, 16, 80, 38, 13, "Height", true, true, true},
    {"lblHeight", Kind::Value, 128, 80, 36, 13, "00000", true, true, true},
    {"imgShrunk", Kind::Image, 648, 16, 313, 313, "", false, true, true},
    {"Label2", Kind::Caption, 16, 96, 40, 13, "Quality", true, true, true},
    {"lblQuality", Kind::Value, 128, 96, 36, 13, "00000", true, true, true},
    {"Label4", Kind::Caption, 16, 128, 68, 13, "Stream Size", true, true, true},
    {"lblShrunkSize", Kind::Value, 128, 128, 36, 13, "00000", true, true, true},
    {"Label6", Kind::Caption, 16, 144, 34, 13, "Width", true, true, true},
    {"lblShrunkWidth", Kind::Value, 128, 144, 36, 13, "00000", true, true, true},
    {"Label8", Kind::Caption, 16, 160, 38, 13, "Height", true, true, true},
    {"lblShrunkHeight", Kind::Value, 128, 160, 36, 13, "00000", true, true, true},
    {"Label10", Kind::Caption, 16, 176, 40, 13, "Quality", true, true, true},
    {"lblShrunkQuality", Kind::Value, 128, 176, 36, 13, "00000", true, true, true},
    {"Label5", Kind::Caption, 16, 208, 95, 13, "Max Stream Size", true, true, true},
    {"lblMaxSize", Kind::Value, 128, 208, 36, 13, "00000", true, true, true},
    {"Label9", Kind::Caption, 16, 224, 61, 13, "Max Width", true, true, true},
    {"lblMaxWidth", Kind::Value, 128, 224, 36, 13, "00000", true, true, true},
    {"Label12", Kind::Caption, 16, 240, 65, 13, "Max Height", true, true, true},
    {"lblMaxHeight", Kind::Value, 128, 240, 36, 13, "00000", true, true, true},
    {"lblFirstName", Kind::Value, 128, 272, 36, 13, "00000", true, true, true},
    {"lblLastName", Kind::Value, 128, 288, 36, 13, "00000", true, true, true},
    {"Label13", Kind::Caption, 16, 272, 61, 13, "First Name", true, true, true},
    {"Label14", Kind::Caption, 16, 288, 61, 13, "Last Name", true, true, true},
    {"lblProgress", Kind::Value, 128, 312, 36, 13, "00000", true, true, true},
    {"btnConnect", Kind::Button, 16, 8, 75, 25, "Connect", true, true, true},
    {"btnRun", Kind::Button, 104, 8, 75, 25, "Run", false, false, true},
    {"btnUpdateImage", Kind::Button, 192, 8, 81, 25, "Update Image", false, true, false},
    {"pbCount", Kind::Bar, 0, 345, 975, 17, "", false, true, true},
};

// Gives the class name the control's meta-object must report, compared as a string; both label
// kinds share one class. The final empty return is reached only for a value outside the
// enumerators, and it makes that row's class check fail.
const char* className(Kind kind)
{
    switch (kind) {
    case Kind::Image:
        return "dwindle::TImage";
    case Kind::Caption:
    case Kind::Value:
        return "dwindle::TLabel";
    case Kind::Button:
        return "dwindle::TButton";
    case Kind::Bar:
        return "dwindle::TProgressBar";
    }
    return "";
}

// Each test gets its own shown window, built from a configuration in a fresh temporary settings
// folder, along with the font measure that scaled() needs.
class WindowLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = test::showWindow(test::testConfig(settings.path()));
        // Measured in the form's font, not a control's. Example: a measured height of 16 makes
        // scaled(313) = lround(313 * 16 / 13.0) = lround(385.2) = 385, and scaled(13) always
        // returns the measured height itself.
        textHeight = QFontMetrics(form->font()).boundingRect(QStringLiteral("0")).height();
    }
    // The layout's rule: every figure times the measured height of "0" over 13,
    // rounded to the nearest pixel.
    int scaled(int v) const { return static_cast<int>(std::lround(v * textHeight / 13.0)); }

    // Declared before the window because members are destroyed in reverse order, so the window
    // goes before its settings folder is removed.
    tools::TempDir settings;
    std::unique_ptr<TfrmDwindle> form;
    // 13 makes scaled() the identity until SetUp measures the font.
    int textHeight = 13;
};

TEST_F(WindowLayout, EveryControlMatchesTheTables)
{
    // Direct children only, so widgets inside a control are not counted; the count must match the
    // table before the loop indexes both lists by row.
    const QList<QWidget*> children = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), static_cast<qsizetype>(std::size(kControls)));
    // The members point at the controls of those names, created in table order
    // (so later controls lie above earlier ones).
    const std::vector<QWidget*> members = TfrmDwindleTestAccess::Controls(*form);
    ASSERT_EQ(members.size(), std::size(kControls));

    // The table's label widths hold only in this font; in another family a label's width is
    // checked against its text metrics alone.
    const bool designFont = form->font().family() == QStringLiteral("MS Sans Serif");
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ControlRow& row = kControls[i];
        SCOPED_TRACE(row.name);
        // Pairs the i-th child with the i-th row, so the table's order must be the window's
        // creation order.
        QWidget* w = children[static_cast<qsizetype>(i)];
        EXPECT_EQ(w, members[i]);
        EXPECT_EQ(w->objectName().toStdString(), row.name);
        EXPECT_STREQ(w->metaObject()->className(), className(row.kind));
        EXPECT_EQ(w->pos(), QPoint(scaled(row.left), scaled(row.top)));
        EXPECT_EQ(w->isEnabled(), row.enabled);
        EXPECT_EQ(w->isVisible(), row.visible);
        EXPECT_EQ(w->font().bold(), row.bold);
        EXPECT_EQ(w->font().family(), form->font().family());
        // Every control uses an 11-pixel font whatever the scaling; only the bold flag differs
        // between rows.
        EXPECT_EQ(w->font().pixelSize(), 11);

        switch (row.kind) {
        case Kind::Caption:
        case Kind::Value: {
            auto* label = static_cast<TLabel*>(w);
            EXPECT_EQ(label->Caption().toStdString(), row.caption);
            // Self-sizing: one line of text in the label's own font.
            const QSize text = QFontMetrics(label->font()).size(Qt::TextSingleLine, label->Caption());
            EXPECT_EQ(label->size(), text);
            // Since the size must equal the text's and scaled(13) equals the measured height of
            // "0", the label's bold single line must be exactly as high as the form font's "0".
            EXPECT_EQ(label->height(), scaled(row.height));
            if (designFont) {
                EXPECT_EQ(label->width(), row.width);
            }
            const QColor expected = row.kind == Kind::Value ? QColor(0, 0, 255) : QColor(0, 0, 0);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), expected);
            EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
            break;
        }
        case Kind::Button: {
            auto* button = static_cast<TButton*>(w);
            // Buttons do not size themselves: both sides follow the scaled table figures.
            EXPECT_EQ(button->size(), QSize(scaled(row.width), scaled(row.height)));
            EXPECT_EQ(button->text().toStdString(), row.caption);
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
            break;
        }
        case Kind::Image: {
            auto* image = static_cast<TImage*>(w);
            EXPECT_EQ(image->size(), QSize(scaled(row.width), scaled(row.height)));
            // Neither picture box holds a picture when the window first shows.
            EXPECT_EQ(image->Picture(), nullptr);
            break;
        }
        case Kind::Bar: {
            auto* bar = static_cast<TProgressBar*>(w);
            // Along the bottom, the full client width.
            EXPECT_EQ(bar->geometry(), QRect(0, form->height() - scaled(17), form->width(), scaled(17)));
            // Max() and Position() are the control's own figures; minimum() and value() are Qt's,
            // and the test checks that both pairs agree at the start.
            EXPECT_EQ(bar->Max(), 100);
            EXPECT_EQ(bar->Position(), 0);
            EXPECT_EQ(bar->minimum(), 0);
            EXPECT_EQ(bar->value(), 0);
            EXPECT_FALSE(bar->isTextVisible());
            EXPECT_EQ(bar->orientation(), Qt::Horizontal);
            EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
            break;
        }
        }
    }
}

TEST_F(WindowLayout, WindowFrameCaptionPlaceAndFont)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvane Resize Employee Pictures"));
    EXPECT_EQ(form->objectName(), QStringLiteral("frmDwindle"));
    const QSize client(scaled(975), scaled(362));
    EXPECT_EQ(form->size(), client);
    EXPECT_EQ(form->minimumSize(), client); // fixed: the user cannot resize it
    EXPECT_EQ(form->maximumSize(), client);
    // The frame's top-left corner is an absolute screen position, not scaled.
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(192, 114));

    // Only a close box: the frame has no minimise, maximise or help button.
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_FALSE(form->font().bold());
    // The window's background uses the application's button role, not its window role;
    // WindowColour checks this with the two roles made distinct.
    EXPECT_EQ(form->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
}

TEST_F(WindowLayout, ConnectHasTheFocusAndTabNeverReachesHiddenOrDisabledControls)
{
    // Connect holds the focus as soon as the window shows, without a click.
    EXPECT_EQ(QApplication::focusWidget(), buttonNamed(*form, "btnConnect"));
    // Run is disabled and Update Image hidden: Tab stays on Connect.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttonNamed(*form, "btnConnect"));
    // Once Run is enabled, Tab goes Connect, Run, Connect: never to Update
    // Image nor to the progress bar.
    buttonNamed(*form, "btnRun")->setEnabled(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttonNamed(*form, "btnRun"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttonNamed(*form, "btnConnect"));
}

TEST_F(WindowLayout, ImageBoxesStartEmptyAndShowTheWindowBackground)
{
    // grab() renders the window off-screen; each empty box is sampled at two corners and its
    // centre.
    const QImage shot = form->grab().toImage();
    const QColor face = form->palette().color(QPalette::Window);
    for (TImage* box : {imageNamed(*form, "imgOriginal"), imageNamed(*form, "imgShrunk")}) {
        const QRect r = box->geometry();
        for (QPoint p : {r.topLeft(), r.center(), r.bottomRight()})
            EXPECT_EQ(shot.pixelColor(p), face) << box->objectName().toStdString();
    }
}

// The window is painted in the platform's button face colour, also where the
// platform's window colour differs from it: the empty picture boxes and the
// free client area show the button face.
TEST(WindowColour, IsTheButtonFaceWhereverNothingIsDrawn)
{
    // Restores the application palette when the test leaves, even after a failed assertion;
    // because it is declared first, it is destroyed last, after the window.
    struct PaletteGuard {
        QPalette saved = QApplication::palette();
        ~PaletteGuard() { QApplication::setPalette(saved); }
    } guard;
    QPalette distinct = guard.saved;
    // Window and Button get different colours, so a pixel equal to buttonFace can only come from
    // the button role.
    const QColor buttonFace(200, 210, 230);
    distinct.setColor(QPalette::Window, QColor(250, 240, 200));
    distinct.setColor(QPalette::Button, buttonFace);
    QApplication::setPalette(distinct);

    tools::TempDir settings;
    auto form = test::showWindow(test::testConfig(settings.path()));
    const QImage shot = form->grab().toImage();
    const QRect original = imageNamed(*form, "imgOriginal")->geometry();
    const QRect shrunk = imageNamed(*form, "imgShrunk")->geometry();
    // Both box centres, plus a point of free client area 20 pixels left of the original box at its
    // vertical centre.
    for (QPoint p : {original.center(), shrunk.center(), QPoint(original.x() - 20, original.center().y())})
        EXPECT_EQ(shot.pixelColor(p), buttonFace) << p.x() << "," << p.y();
}

// A label's text with "&": the mark is not shown and the next character is
// underlined; "&&" shows one "&". The label's width follows what is shown.
TEST_F(WindowLayout, AccessKeyMarksInLabels)
{
    struct Row {
        const char* caption;
        const char* shown;
    };
    // A lone "&" before a blank hides the mark and underlines the blank, so "Smith & Jones" shows
    // two blanks in a row.
    const Row rows[] = {{"Smith & Jones", "Smith  Jones"}, {"A&&B", "A&B"}, {"&Anna", "Anna"}};
    TLabel* label = labelNamed(*form, "lblLastName");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        label->SetCaption(QString::fromUtf8(row.caption));
        EXPECT_EQ(label->Caption(), QString::fromUtf8(row.caption));
        EXPECT_EQ(label->pos(), QPoint(scaled(128), scaled(288))); // left edge kept
        // The size follows the text as shown, without its marks, not as written.
        EXPECT_EQ(label->size(), QFontMetrics(label->font()).size(Qt::TextSingleLine, QString::fromUtf8(row.shown)));
    }
    // Drawn: "&&" exactly as a plain "&", "&A" as an underlined A.
    auto drawnPlain = [&](const QString& text) {
        // Reference drawing: the shown text painted on the label's background with the label's
        // font, colours and left-top alignment, so a pixel-equal grab means the label drew nothing
        // more.
        QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(label->palette().color(QPalette::Window));
        QPainter painter(&image);
        painter.setFont(label->font());
        painter.setPen(label->palette().color(QPalette::WindowText));
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        return image;
    };
    auto shown = [&](const QString& caption) {
        label->SetCaption(caption);
        // Converted to the reference's format so that == compares like with like.
        return label->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage doubled = shown(QStringLiteral("A&&B"));
    EXPECT_EQ(doubled, drawnPlain(QStringLiteral("A&B")));
    const QImage marked = shown(QStringLiteral("&Anna"));
    const QImage plain = drawnPlain(QStringLiteral("Anna"));
    ASSERT_EQ(marked.size(), plain.size());
    EXPECT_NE(marked, plain); // the underline
    // The underline sits below the first letter only.
    const int firstLetter = QFontMetrics(label->font()).horizontalAdvance(u'A');
    EXPECT_EQ(marked.copy(firstLetter + 1, 0, marked.width() - firstLetter - 1, marked.height()),
              plain.copy(firstLetter + 1, 0, plain.width() - firstLetter - 1, plain.height()));
}

TEST_F(WindowLayout, LongValueLabelsGrowToTheRightOverThePictureBox)
{
    // Sixty W's, which must reach past the original picture box's left edge in this font.
    const QString longName(60, u'W');
    labelNamed(*form, "lblFirstName")->SetCaption(longName);
    EXPECT_EQ(labelNamed(*form, "lblFirstName")->x(), scaled(128));
    // The label is not clipped to its column: it grows to the right from its fixed left edge and
    // overlaps the box.
    EXPECT_GT(labelNamed(*form, "lblFirstName")->geometry().right(), imageNamed(*form, "imgOriginal")->x());
    const TLabel* firstName = labelNamed(*form, "lblFirstName");
    // Still one line high: a long caption widens the label but never wraps it.
    EXPECT_EQ(firstName->height(), QFontMetrics(firstName->font()).height());
}

TEST_F(WindowLayout, ProgressBarKeepsItsFiguresAndShowsEmptyForAZeroMaximum)
{
    TProgressBar* bar = progressBarNamed(*form, "pbCount");
    // A zero maximum reads back as 0 from Max(), while Qt's own range stays non-empty so the bar
    // draws empty.
    bar->SetMax(0);
    EXPECT_EQ(bar->Max(), 0);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_NE(bar->minimum(), bar->maximum()); // not Qt's busy indicator
    bar->SetMax(60);
    bar->SetPosition(57);
    EXPECT_EQ(bar->Position(), 57);
    EXPECT_EQ(bar->value(), 57);
    EXPECT_EQ(bar->maximum(), 60);
    // Positions beyond the maximum are clamped: 70 reads back as 60.
    bar->SetPosition(70);
    EXPECT_EQ(bar->Position(), 60);
}

} // namespace
} // namespace dwindle
