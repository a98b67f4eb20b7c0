// dwindle-restore: a run taken back from a copy of the database made before it.
#include "Restore.h"
#include "db/ClientLibrary.h"
#include "db/DeskCodePage.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    // Names in columns of character set NONE read as dwindle-check reads
    // them: in the code page of the desk's language, taken for character
    // types, without installing a locale.
    dwindle::setDeskCodePage(dwindle::windowsCodePage(dwindle::characterTypeLocale()));
    // A path with letters beyond ASCII reaches the server as the window's
    // does.
    dwindle::useUtf8CharacterTypes();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dwindle::restore::runRestore(args, std::string(DWINDLE_CONFIG_DIR) + "/paxtor.ini", std::cout, std::cerr,
                                        stderr);
}
