/*
 * Reads the SYSDBA password from a server password file and opens an administrative attachment
 * with it; the constructor's default uses the test server's file.
 */
#include "DatabaseAdmin.h"

#include "TestServer.h"

#include "core/Exceptions.h"
#include "core/Stream.h"

#include <cerrno>

#include <fstream>

namespace dwindle::tools {

std::string readSysdbaPassword(const std::string& fileName)
{
    std::ifstream file(fileName);
    if (!file)
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + systemErrorText(errno));
    // Lines of the form ISC_PASSWORD="secret" (the quotes may be missing).
    std::string text;
    while (std::getline(file, text)) {
        const auto start = text.find_first_not_of(" \t");
        // Skips blank lines and lines whose first non-blank text is not ISC_PASSWORD.
        if (start == std::string::npos || text.compare(start, 12, "ISC_PASSWORD") != 0)
            continue;
        const auto eq = text.find('=', start + 12);
        if (eq == std::string::npos)
            continue;
        std::string value = text.substr(eq + 1);
        // Trims blanks, carriage returns and quotes from both ends: ISC_PASSWORD="abc" gives abc;
        // a value made only of such characters is skipped and the search goes on.
        const auto first = value.find_first_not_of(" \t\r\"");
        const auto last = value.find_last_not_of(" \t\r\"");
        if (first != std::string::npos)
            return value.substr(first, last - first + 1);
    }
    throw EDatabaseError("No SYSDBA password in " + fileName);
}

std::string readSysdbaPassword()
{
    return readSysdbaPassword(testServer().passwordFile);
}

DatabaseAdmin::DatabaseAdmin(std::string connectionString, std::string password)
    : attachment_(std::move(connectionString), std::move(password))
{
}

} // namespace dwindle::tools
