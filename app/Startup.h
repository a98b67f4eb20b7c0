#pragma once
// The whole program (runDwindle) and its exit codes; the steps of its start
// that do not depend on the window, and the last-resort report of a failure
// while the window is created.

#include "DwindleConfig.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <exception>

namespace dwindle {

// The libraries' start-up steps: the codec's defaults from the primary
// screen's colour depth, the JPEG file extensions registered with the
// picture formats, and the desk's code page from the system's locale. Needs
// the application object.
void initLibraries();

// The desk's code page (db/DeskCodePage.h), which names in columns of
// character set NONE are read in: the Windows ANSI code page of the desk's
// language, the one that a Windows desk of that language shows them in.
// initLibraries gives it the system's locale (QLocale::system(): LC_ALL,
// then LC_MESSAGES, then LANG, or the first language of LANGUAGE where that
// names another one).
void initDeskCodePage(const QLocale& desk);

// "Exception <class> in module <module> at <address>.\n<message>", the message
// getting a "." unless it is empty or already ends in "."; the address as
// eight hexadecimal digits.
QString startupFailureText(std::exception_ptr failure, const QString& module, std::uintptr_t address);

// Shows the "Application Error" box (critical icon, one OK), modal to the
// whole program, and returns when it is closed.
void showStartupFailure(std::exception_ptr failure, std::uintptr_t address) noexcept;

// The program's exit codes.
inline constexpr int kExitNormal = 0;
// The window could not be created; the "Application Error" box named the failure.
inline constexpr int kExitStartupFailed = 1;
// The commit at the program's end failed: the transaction was rolled back, so
// nothing written during this run of the program is in the database. The
// server's message was shown first.
inline constexpr int kExitCommitFailed = 2;

// The whole program: creates the application and the window, runs the message
// loop and ends the window. Returns one of the exit codes above. Only argv[0]
// is looked at: the program takes no argument, and Qt's own options
// (-style, -platform, ...) are not obeyed either.
int runDwindle(int argc, char** argv, const DwindleConfig& config);

} // namespace dwindle
