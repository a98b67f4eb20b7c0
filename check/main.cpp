// dwindle-check: the plan of a run, on the settings file that the window reads.
#include "Check.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dwindle::check::runCheck(args, std::string(DWINDLE_CONFIG_DIR) + "/paxtor.ini", std::cout, std::cerr,
                                    stderr);
}
