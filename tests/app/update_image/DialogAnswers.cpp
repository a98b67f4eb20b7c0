#include "DialogAnswers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace dwindle::test {

namespace {
constexpr int kPollMs = 10;
} // namespace

ModalAnswer::ModalAnswer(std::function<bool(QWidget*)> accept, std::function<void(QWidget*)> answer)
    : accept_(std::move(accept)), answer_(std::move(answer))
{
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

ModalAnswer::~ModalAnswer() = default;

void ModalAnswer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || !accept_(modal))
        return;
    timer_.stop();
    answered_ = true;
    QPointer<QWidget> dialog(modal);
    answer_(modal);
    if (QWidget* still = dialog.data(); still != nullptr && still->isVisible()) {
        ADD_FAILURE() << "the dialog \"" << still->windowTitle().toStdString() << "\" was left open";
        if (auto* d = qobject_cast<QDialog*>(still))
            d->reject();
    }
}

std::unique_ptr<ModalAnswer> whenFileDialogOpens(std::function<void(QFileDialog*)> answer)
{
    return std::make_unique<ModalAnswer>([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                                         [answer](QWidget* w) { answer(qobject_cast<QFileDialog*>(w)); });
}

std::unique_ptr<ModalAnswer> whenInputBoxOpens(std::function<void(QInputDialog*)> answer)
{
    return std::make_unique<ModalAnswer>([](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; },
                                         [answer](QWidget* w) { answer(qobject_cast<QInputDialog*>(w)); });
}

std::unique_ptr<ModalAnswer> whenPreviewWindowOpens(std::function<void(QDialog*)> answer)
{
    return std::make_unique<ModalAnswer>(
        [](QWidget* w) { return w->objectName() == QLatin1String("picturePreviewWindow"); },
        [answer](QWidget* w) { answer(qobject_cast<QDialog*>(w)); });
}

QLineEdit* fileNameEdit(QFileDialog* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QComboBox* filterCombo(QFileDialog* dialog)
{
    return dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

QLineEdit* inputEdit(QInputDialog* box)
{
    return box->findChild<QLineEdit*>();
}

void typeFileNameAndOpen(QFileDialog* dialog, const QString& text)
{
    QLineEdit* edit = fileNameEdit(dialog);
    ASSERT_NE(edit, nullptr);
    // A user types into the field of the active dialog: with the focus
    // elsewhere, Qt's dialog rewrites the field from the list's selection.
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(dialog);
#else
    // Qt 6.5 deprecates the call above for this request, which the platform
    // carries out in its own time. Waited for by the application's active
    // window: the dialog's QWindow counts as active already while the window
    // it belongs to is.
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
#endif
    edit->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    // Typing a path may open the completion list, which would take the Enter
    // for itself; a user would close it first.
    if (QCompleter* completer = edit->completer(); completer && completer->popup()->isVisible())
        completer->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

void chooseFilterEntry(QFileDialog* dialog, int zeroBasedIndex)
{
    QComboBox* combo = filterCombo(dialog);
    ASSERT_NE(combo, nullptr);
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < zeroBasedIndex; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), zeroBasedIndex);
}

void typeAnswerAndConfirm(QInputDialog* box, const QString& text)
{
    QLineEdit* edit = inputEdit(box);
    ASSERT_NE(edit, nullptr);
    // The box opens with its text selected, so typing replaces it; an empty
    // answer is a Backspace over the selection.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace dwindle::test
