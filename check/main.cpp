// dwindle-check: the plan of a run, on the settings file that the window reads.
#include "Check.h"
#include "db/DeskCodePage.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <langinfo.h>

int main(int argc, char** argv)
{
    // Names in columns of character set NONE read as a Windows desk of the
    // user's language reads them, the language being the one the C library
    // takes for character types. Read from the environment without installing
    // a locale: the report's numbers keep their decimal point.
    dwindle::setDeskCodePage(dwindle::windowsCodePage(dwindle::characterTypeLocale()));
    // Character types as the window has them, for the client library, which
    // converts the database's path from them: the desk's, or C.UTF-8 where
    // the desk's are not UTF-8, as Qt switches a window to. A path with
    // letters beyond ASCII then reaches the server as the window's does.
    // Only the character types: the report's numbers keep their decimal point.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dwindle::check::runCheck(args, std::string(DWINDLE_CONFIG_DIR) + "/paxtor.ini", std::cout, std::cerr,
                                    stderr);
}
