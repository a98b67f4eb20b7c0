// The program as build/dwindle runs it, except that it reads paxtor.ini from
// the folder named by its one argument instead of the folder fixed when the
// program was built: for scripts that run the real window on a database of
// their own without touching the site's settings (scripts/screenshot.sh,
// scripts/demo.sh).
//
//   build/tools/dwindle SETTINGS_DIR
//
// Its file is named dwindle too, so the application title (taken from the
// executable's name) is the program's.
#include "app/Startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SETTINGS_DIR\n", argc > 0 ? argv[0] : "dwindle");
        return 2;
    }
    dwindle::DwindleConfig config;
    config.settingsDir = argv[1];
    return dwindle::runDwindle(1, argv, config);
}
