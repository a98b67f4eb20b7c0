#pragma once
// Answers the real modal dialogs of the maintenance command from a test: a
// timer that waits for the dialog to become the active modal widget and then
// works it like a user would (typing, clicking, keys).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>

class QComboBox;
class QFileDialog;
class QFileSystemModel;
class QInputDialog;
class QLineEdit;

// Texts in failure messages of the tests, readable.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace dwindle::test {

// Waits for the next modal dialog that accept() takes and calls answer with it
// once, from the event loop that the dialog runs. When answer returns and the
// dialog is still open, the test failed inside it: the dialog is rejected so
// that the test goes on, and a failure is recorded.
class ModalAnswer : public QObject {
public:
    ModalAnswer(std::function<bool(QWidget*)> accept, std::function<void(QWidget*)> answer);
    ~ModalAnswer() override;

    bool answered() const noexcept { return answered_; }
    void cancel() { timer_.stop(); }

private:
    void poll();

    std::function<bool(QWidget*)> accept_;
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    bool answered_ = false;
};

std::unique_ptr<ModalAnswer> whenFileDialogOpens(std::function<void(QFileDialog*)> answer);
std::unique_ptr<ModalAnswer> whenInputBoxOpens(std::function<void(QInputDialog*)> answer);
// The preview window of the open-picture dialog.
std::unique_ptr<ModalAnswer> whenPreviewWindowOpens(std::function<void(QDialog*)> answer);

// Parts of Qt's own file dialog that a user works with.
QLineEdit* fileNameEdit(QFileDialog* dialog);
QComboBox* filterCombo(QFileDialog* dialog);
QLineEdit* inputEdit(QInputDialog* box);

// Types text into the file name field (replacing what it holds) and presses Enter.
void typeFileNameAndOpen(QFileDialog* dialog, const QString& text);
// Selects a filter entry with the keyboard, as a user does.
void chooseFilterEntry(QFileDialog* dialog, int zeroBasedIndex);
// Types text into the input box (replacing the selected "0") and presses Enter.
void typeAnswerAndConfirm(QInputDialog* box, const QString& text);

} // namespace dwindle::test
