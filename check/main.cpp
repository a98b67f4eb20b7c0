// dwindle-check: the plan of a run, on the settings file that the window reads.
#include "Check.h"
#include "db/ClientLibrary.h"
#include "db/DeskCodePage.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    // Names in columns of character set NONE read as a Windows desk of the
    // user's language reads them, the language being the one the C library
    // takes for character types. Read from the environment without installing
    // a locale: the report's numbers keep their decimal point.
    dwindle::setDeskCodePage(dwindle::windowsCodePage(dwindle::characterTypeLocale()));
    // A path with letters beyond ASCII reaches the server as the window's
    // does.
    dwindle::useUtf8CharacterTypes();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dwindle::check::runCheck(args, std::string(DWINDLE_CONFIG_DIR) + "/paxtor.ini", std::cout, std::cerr,
                                    stderr);
}
