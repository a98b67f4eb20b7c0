// A small program that starts Dwindle's whole program (runDwindle) the way a
// test needs it, and reports what the user would have seen on stdout:
//   dwindle-test-startup-probe missing-library <settingsDir>
//       starts with a client library that does not exist;
//   dwindle-test-startup-probe normal-end <settingsDir> <imageId>
//       connects, writes a known picture over imageId and closes the window;
//   dwindle-test-startup-probe terminated <settingsDir> <imageId>
//       connects and writes the same way, then sends itself SIGTERM twice:
//       first while a run is flagged (printing REFUSED when the window stays
//       open), then with no run;
//   dwindle-test-startup-probe run-then-close-on-request <settingsDir>
//       connects, clicks Run (printing RUN DONE once the run has ended), then
//       closes the window when a line arrives on stdin (so the test can act
//       on the server in between);
//   dwindle-test-startup-probe names <settingsDir>
//       connects, clicks Run, prints the name labels after the run (a NAMES
//       line: first name, last name) and closes the window;
//   dwindle-test-startup-probe qt-options <settingsDir> -qwindowtitle ... (any options)
//       hands every argument on to the program, prints what Qt might have
//       taken from them (TITLE, STYLE, DIRECTION lines) and closes the window.
// Every message box is answered and printed as one line:
//   BOX<TAB>caption<TAB>icon<TAB>text with "\n" for each line break

#include "app/Startup.h"
#include "app/TButton.h"
#include "app/TImage.h"
#include "app/TLabel.h"
#include "app/TProgressBar.h"
#include "app/TfrmDwindle.h"
#include "core/Stream.h"
#include "tests/support/window/MessageBoxWatcher.h"
#include "tests/support/window/WindowTestAccess.h"
#include "tools/TestDatabase.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

void printBox(QMessageBox& box)
{
    QString text = box.text();
    text.replace(u'\n', QStringLiteral("\\n"));
    std::printf("BOX\t%s\t%d\t%s\n", qPrintable(box.windowTitle()), static_cast<int>(box.icon()), qPrintable(text));
    std::fflush(stdout);
}

void answerBoxes()
{
    auto* watcher = new dwindle::test::MessageBoxWatcher;
    watcher->setParent(qApp);
    watcher->setBoxObserver(printBox);
}

// Calls then(form) once the program's window is on screen.
void whenShown(std::function<void(dwindle::TfrmDwindle*)> then)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, then] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<dwindle::TfrmDwindle*>(w);
            if (!form || !form->isVisible())
                continue;
            timer->stop();
            then(form);
            return;
        }
    });
    timer->start(20);
}

// Connects, runs, and closes the window once stdin has a line.
void runThenCloseOnRequest()
{
    whenShown([](dwindle::TfrmDwindle* form) {
        dwindle::test::click(dwindle::test::buttonNamed(*form, "btnConnect"));
        dwindle::test::click(dwindle::test::buttonNamed(*form, "btnRun"));
        std::printf("RUN DONE\n");
        std::fflush(stdout);
        auto* request = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, form);
        QObject::connect(request, &QSocketNotifier::activated, form, [form, request] {
            request->setEnabled(false);
            form->close();
        });
    });
}

// Connects, writes, and ends the program: by its close box, or by
// termination requests from the system.
void driveToEnd(std::int32_t imageId, bool bySignal)
{
    whenShown([imageId, bySignal](dwindle::TfrmDwindle* form) {
        dwindle::test::click(dwindle::test::buttonNamed(*form, "btnConnect"));
        const dwindle::Bytes picture = dwindle::tools::randomBytes(1234, 99);
        dwindle::TMemoryStream stream;
        stream.WriteBuffer(picture.data(), picture.size());
        dwindle::TfrmDwindleTestAccess::UpdateImage(*form, imageId, stream);
        std::printf("WRITTEN\n");
        std::fflush(stdout);
        if (!bySignal) {
            form->close();
            return;
        }
        dwindle::TfrmDwindleTestAccess::SetRunning(*form, true);
        ::kill(::getpid(), SIGTERM);
        QTimer::singleShot(300, form, [form] {
            if (form->isVisible())
                std::printf("REFUSED\n");
            std::fflush(stdout);
            dwindle::TfrmDwindleTestAccess::SetRunning(*form, false);
            ::kill(::getpid(), SIGTERM);
        });
    });
}

// The names that the labels show after a run.
void reportNames()
{
    whenShown([](dwindle::TfrmDwindle* form) {
        dwindle::test::click(dwindle::test::buttonNamed(*form, "btnConnect"));
        dwindle::test::click(dwindle::test::buttonNamed(*form, "btnRun"));
        std::printf("NAMES\t%s\t%s\n", qPrintable(dwindle::test::labelNamed(*form, "lblFirstName")->Caption()),
                    qPrintable(dwindle::test::labelNamed(*form, "lblLastName")->Caption()));
        std::fflush(stdout);
        form->close();
    });
}

// What Qt would have changed had it obeyed its own options.
void reportQtOptions()
{
    whenShown([](dwindle::TfrmDwindle* form) {
        std::printf("TITLE\t%s\n", qPrintable(form->windowTitle()));
        std::printf("STYLE\t%s\n", qPrintable(QApplication::style()->name()));
        std::printf("DIRECTION\t%s\n", QApplication::layoutDirection() == Qt::RightToLeft ? "rtl" : "ltr");
        std::fflush(stdout);
        form->close();
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    const std::string mode = argv[1];
    dwindle::DwindleConfig config;
    config.settingsDir = argv[2];
    if (mode == "missing-library") {
        config.clientLibrary = "libfbclient-missing.so.0";
        config.onApplicationCreated = answerBoxes;
    } else if ((mode == "normal-end" || mode == "terminated") && argc >= 4) {
        const std::int32_t imageId = std::atoi(argv[3]);
        const bool bySignal = mode == "terminated";
        config.onApplicationCreated = [imageId, bySignal] {
            answerBoxes();
            driveToEnd(imageId, bySignal);
        };
    } else if (mode == "run-then-close-on-request") {
        config.onApplicationCreated = [] {
            answerBoxes();
            runThenCloseOnRequest();
        };
    } else if (mode == "names") {
        config.onApplicationCreated = [] {
            answerBoxes();
            reportNames();
        };
    } else if (mode == "qt-options") {
        config.onApplicationCreated = [] {
            answerBoxes();
            reportQtOptions();
        };
        // The program is handed its name and every option after the folder.
        argv[2] = argv[0];
        return dwindle::runDwindle(argc - 2, argv + 2, config);
    } else {
        return 64;
    }
    int programArgc = 1;
    return dwindle::runDwindle(programArgc, argv, config);
}
