#include "ClientLibrary.h"

#ifndef DWINDLE_FBCLIENT_DEFAULT
#define DWINDLE_FBCLIENT_DEFAULT "libfbclient.so.2"
#endif

namespace dwindle {

const std::string& defaultClientLibrary()
{
    static const std::string name = DWINDLE_FBCLIENT_DEFAULT;
    return name;
}

} // namespace dwindle
