/*
 * Names the client library to load, fixed when the program is built, and switches only the
 * character-type locale to UTF-8.
 */
#include "ClientLibrary.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>

#ifndef DWINDLE_FBCLIENT_DEFAULT
#define DWINDLE_FBCLIENT_DEFAULT "libfbclient.so.2"
#endif

namespace dwindle {

const std::string& defaultClientLibrary()
{
    static const std::string name = DWINDLE_FBCLIENT_DEFAULT;
    return name;
}

void useUtf8CharacterTypes() noexcept
{
    std::setlocale(LC_CTYPE, "");
    // nl_langinfo reports the codeset just installed; when the desk's is not UTF-8, C.UTF-8 takes
    // its place.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

} // namespace dwindle
