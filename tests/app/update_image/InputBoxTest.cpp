// The input box that asks for the picture id, run for real and answered with
// the keyboard and mouse.

#include "DialogAnswers.h"

#include "app/InputBox.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace dwindle;
using namespace dwindle::test;

namespace {

// Runs the real InputBox with the test's caption, prompt and default "0", and works it through
// answer; returns whatever InputBox returns.
QString ask(const std::function<void(QInputDialog*)>& answer)
{
    // The watcher must exist before the call, because InputBox does not return until the box
    // closes; its timer fires from the box's own event loop.
    auto watch = whenInputBoxOpens(answer);
    const QString result = InputBox("ImageID to Update", "ImageId", "0", nullptr);
    // If no input box ever opened or matched, this fails here instead of passing quietly on the
    // returned default.
    EXPECT_TRUE(watch->answered());
    return result;
}

// Returns null when the box has no button box or lacks that button, so callers check before
// clicking.
QPushButton* button(QInputDialog* box, QDialogButtonBox::StandardButton which)
{
    auto* buttons = box->findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(which) : nullptr;
}

TEST(InputBox, OpensWithCaptionPromptAndTheDefaultSelected)
{
    ask([](QInputDialog* box) {
        EXPECT_EQ(box->windowTitle(), "ImageID to Update");
        EXPECT_EQ(box->labelText(), "ImageId");
        QLineEdit* edit = inputEdit(box);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "0");
        EXPECT_EQ(edit->selectedText(), "0");
        EXPECT_EQ(edit->maxLength(), 255);
        QPushButton* ok = button(box, QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        ASSERT_NE(button(box, QDialogButtonBox::Cancel), nullptr);
        // Equal minimum and maximum sizes mean the user cannot resize the box.
        EXPECT_EQ(box->minimumSize(), box->maximumSize()); // fixed frame
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        const QRect screen = box->screen()->geometry();
        // Allows the box's centre to sit up to 2 pixels from the screen's centre, counted over
        // both axes together.
        EXPECT_LE((box->frameGeometry().center() - screen.center()).manhattanLength(), 2);
        // Closing the box here keeps ModalAnswer from rejecting it and recording a failure.
        QTest::keyClick(edit, Qt::Key_Escape);
    });
}

// One way of answering the box: act works it like a user would, and expected is what InputBox must
// then return.
struct Answer {
    const char* name;
    std::function<void(QInputDialog*)> act;
    QString expected;
};

// Lets gtest show the case's name in failure messages instead of dumping the struct's bytes.
void PrintTo(const Answer& c, std::ostream* os)
{
    *os << c.name;
}

class InputBoxAnswers : public ::testing::TestWithParam<Answer> {};

TEST_P(InputBoxAnswers, GivesTheTextAfterOkAndTheDefaultOtherwise)
{
    EXPECT_EQ(ask(GetParam().act), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, InputBoxAnswers,
    ::testing::Values(Answer{"TypedAndEnter", [](QInputDialog* b) { typeAnswerAndConfirm(b, "17"); }, "17"},
                      Answer{"EnterKeepsTheDefault",
                             [](QInputDialog* b) { QTest::keyClick(inputEdit(b), Qt::Key_Return); }, "0"},
                      Answer{"EmptiedAndEnter", [](QInputDialog* b) { typeAnswerAndConfirm(b, ""); }, ""},
                      Answer{"TrailingBlankKept", [](QInputDialog* b) { typeAnswerAndConfirm(b, "7 "); }, "7 "},
                      Answer{"OkClicked",
                             [](QInputDialog* b) {
                                 // Typing appends "42" to the selected default, so replacing it
                                 // depends on the box opening with "0" selected.
                                 QTest::keyClicks(inputEdit(b), "42");
                                 QTest::mouseClick(button(b, QDialogButtonBox::Ok), Qt::LeftButton);
                             },
                             "42"},
                      Answer{"CancelClicked",
                             [](QInputDialog* b) {
                                 // The typed "42" is dropped: after Cancel, InputBox returns the
                                 // default "0".
                                 QTest::keyClicks(inputEdit(b), "42");
                                 QTest::mouseClick(button(b, QDialogButtonBox::Cancel), Qt::LeftButton);
                             },
                             "0"},
                      Answer{"Escape",
                             [](QInputDialog* b) {
                                 QTest::keyClicks(inputEdit(b), "42");
                                 QTest::keyClick(inputEdit(b), Qt::Key_Escape);
                             },
                             "0"},
                      Answer{"CloseBox",
                             [](QInputDialog* b) {
                                 QTest::keyClicks(inputEdit(b), "42");
                                 b->close();
                             },
                             "0"},
                      Answer{"At most 255 characters",
                             [](QInputDialog* b) { typeAnswerAndConfirm(b, QString(300, '9')); }, QString(255, '9')}),
    [](const auto& p) {
        // gtest accepts only letters, digits and underscores in test names, so "At most 255
        // characters" becomes "Atmost255characters".
        QString name = p.param.name;
        return name.remove(' ').toStdString();
    });

} // namespace
