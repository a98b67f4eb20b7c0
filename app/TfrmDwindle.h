#pragma once
// The program's one window: every control and component named as on the
// window, the busy flag of a batch run, and the handlers of the commands, one
// file each (TfrmDwindleConnect.cpp, TfrmDwindleRun.cpp,
// TfrmDwindleUpdateImage.cpp). The controls and the open-picture dialog are
// the window's children, freed with it; the database components belong to the
// window's picture store (db/), and the fields below name those the commands
// use.

#include "DwindleConfig.h"
#include "WindowControls.h"
#include "db/ExactValue.h"

#include <QWidget>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class QCloseEvent;
class QSessionManager;

namespace dwindle {

class TLabel;
class TButton;
class TProgressBar;
class TImage;
class PictureStore;
class ListingSource;
class Runner;
class TOpenPictureDialog;
class TStream;

class TfrmDwindle : public QWidget {
    Q_OBJECT
public:
    // config: the folder that holds "paxtor.ini" and the client library's
    // file name. Creating the window loads the client library.
    explicit TfrmDwindle(const DwindleConfig& config, QWidget* parent = nullptr);
    ~TfrmDwindle() override;

    void btnConnectClick(QObject* Sender);
    void btnRunClick(QObject* Sender);
    void btnUpdateImageClick(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);

    // The answer to a session shutdown: refused (the shutdown cancelled)
    // exactly when FormCloseQuery refuses to close.
    void SessionCommitData(QSessionManager& manager);

    // The program's end: releases the picture store's components in reverse
    // creation order, so the transaction is ended (committed) while the
    // connection is still open. Returns the commit's failure (the transaction
    // was then rolled back, and nothing written during this run of the program
    // remains), or null. The window's destructor does the same and reports
    // nothing. Safe to call more than once.
    std::exception_ptr ReleaseComponents() noexcept;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TfrmDwindleTestAccess;

    // Controls, in the order of their creation (WindowControls.h): children
    // of the window, which frees them. Each has its own name as its object
    // name, by which tests find it.
#define DWINDLE_CONTROL_MEMBER(Class, name, ...) Class* name = nullptr;
    DWINDLE_WINDOW_CONTROLS(DWINDLE_CONTROL_MEMBER)
#undef DWINDLE_CONTROL_MEMBER
    // The open-picture dialog, a child of the window. The database
    // components (the connection, the statements, the transaction) are
    // FStore's, which offers what the commands do with them.
    TOpenPictureDialog* dlgOpenImage = nullptr;

    // Writes the stream as the picture of ImageId. The Update Image command
    // passes the number typed; a run passes each row's id as the listing read
    // it, of the column's own type, so that the row read is the row written.
    void UpdateImage(std::int32_t ImageId, TStream& Stream);
    void UpdateImage(const PictureId& ImageId, TStream& Stream);

    class RunWindow; // what the window does with each row of a run (TfrmDwindleRun.cpp)

    void CreateControls();
    void CreateComponents(const DwindleConfig& config);

    bool FRunning = false;
    std::string FSettingsDir;
    std::unique_ptr<PictureStore> FStore;
    // The runs' rows and the runner that walks them (with its worker
    // threads), made at the first Run and shared by the runs after it.
    std::unique_ptr<ListingSource> FRows;
    std::unique_ptr<Runner> FRunner;
    int FRunWorkers = 0;
};

} // namespace dwindle
