/*
 * Picks the GRANT statements out of an isql script. The file is read line by line with each "--"
 * comment cut off, the pieces are joined by blanks, and the result is split at every ";" before
 * each trimmed piece is tested. siteCreateSqlFile only hands back the path fixed at build time.
 */
#include "SiteSql.h"

#include "core/Exceptions.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace dwindle::tools {

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool isGrant(const std::string& statement)
{
    // A statement counts only when "GRANT", in any letter case, is followed by whitespace:
    // "grant\tselect ..." passes, while "GRANTED x" or a bare "GRANT" does not.
    if (statement.size() < 6 || !std::isspace(static_cast<unsigned char>(statement[5])))
        return false;
    std::string head = statement.substr(0, 5);
    for (char& c : head)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head == "GRANT";
}

} // namespace

std::string siteCreateSqlFile()
{
    return DWINDLE_SITE_CREATE_SQL;
}

std::vector<std::string> grantStatements(const std::string& fileName)
{
    std::ifstream file(fileName);
    if (!file)
        throw EFOpenError("Cannot open file \"" + fileName + "\".");
    // The script without its comments, its lines joined by blanks.
    std::string script;
    for (std::string line; std::getline(file, line);) {
        // find gives npos when the line has no "--", and substr then keeps the whole line.
        const auto comment = line.find("--");
        script += line.substr(0, comment) + ' ';
    }
    std::vector<std::string> grants;
    std::istringstream statements(script);
    for (std::string statement; std::getline(statements, statement, ';');) {
        statement = trimmed(statement);
        if (isGrant(statement))
            grants.push_back(statement);
    }
    if (grants.empty())
        throw EDatabaseError(fileName + " holds no GRANT statement");
    return grants;
}

} // namespace dwindle::tools
