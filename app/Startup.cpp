#include "Startup.h"

#include "DefaultHandler.h"
#include "DwindleConfig.h"
#include "RaisedAt.h"
#include "ShutdownSignals.h"
#include "TApplication.h"
#include "TfrmDwindle.h"
#include "db/ClientLibrary.h"
#include "db/DeskCodePage.h"
#include "picture/JPEGImage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>

#include <memory>

namespace dwindle {

void initLibraries()
{
    int depth = 24;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        depth = screen->depth();
    initJpegDefaults(depth);
    registerJpegFormats();
    initDeskCodePage(QLocale::system());
}

void initDeskCodePage(const QLocale& desk)
{
    // Language, script and territory, the script spelled out: Qt gives a
    // locale named without one the language's usual script ("sr_RS" is
    // Serbian in Cyrillic).
    const QString name = QLocale::languageToCode(desk.language()) + u'_' + QLocale::scriptToCode(desk.script()) + u'_' +
                         QLocale::territoryToCode(desk.territory());
    setDeskCodePage(windowsCodePage(name.toStdString()));
}

QString startupFailureText(std::exception_ptr failure, const QString& module, std::uintptr_t address)
{
    const FailureDescription d = describeFailure(failure);
    QString message = QString::fromStdString(d.message);
    if (!message.isEmpty() && !message.endsWith(u'.'))
        message += u'.';
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4")
        .arg(
            QString::fromStdString(d.className), module,
            QStringLiteral("%1").arg(static_cast<qulonglong>(address & 0xFFFFFFFFu), 8, 16, QLatin1Char('0')).toUpper(),
            message);
}

void showStartupFailure(std::exception_ptr failure, std::uintptr_t address) noexcept
{
    try {
        const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                        startupFailureText(failure, module, address), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setObjectName(QStringLiteral("ApplicationErrorBox"));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    } catch (...) {
        // The program ends with code 1 whether or not the box could be shown.
    }
}

int runDwindle(int argc, char** argv, const DwindleConfig& config)
{
    // Qt takes its own options (-style, -platform, -qwindowtitle, -reverse,
    // ...) from the arguments it is given; the program obeys no argument, so
    // Qt is given the program's name alone. QApplication keeps referring to
    // both for its whole life.
    static char fallbackName[] = "dwindle";
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    TApplication app(qtArgc, qtArgv);
    // After Qt, which sets the desk's locale: a desk in the C locale still
    // reaches a database whose path has letters beyond ASCII.
    useUtf8CharacterTypes();
    if (config.onApplicationCreated)
        config.onApplicationCreated();

    std::unique_ptr<TfrmDwindle> frmDwindle;
    try {
        initLibraries();
        frmDwindle = std::make_unique<TfrmDwindle>(config);
    } catch (...) {
        // The window never opens; the box names the failure and the program ends.
        const std::exception_ptr failure = std::current_exception();
        showStartupFailure(failure, raisedAtOffsetInModule(failure));
        return kExitStartupFailed;
    }

    // Termination requests from the system close the window like its close box.
    auto shutdownSignals = std::make_unique<ShutdownSignals>(frmDwindle.get());
    frmDwindle->show();
    frmDwindle->activateWindow();
    app.exec();
    shutdownSignals.reset();
    // The window releases its controls and then its components in reverse
    // creation order: the transaction is committed before the connection
    // closes. A commit that fails is not passed off as success: the user sees
    // the server's message, and the exit code says that nothing was saved.
    const std::exception_ptr commitFailure = frmDwindle->ReleaseComponents();
    frmDwindle.reset();
    if (commitFailure) {
        handleException(commitFailure);
        return kExitCommitFailed;
    }
    return kExitNormal;
}

} // namespace dwindle
