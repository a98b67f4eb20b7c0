#pragma once
// The site's SQL file for the program's user (packaging/sql/photokeeper-create.sql,
// installed with the package): the test and demo databases take their rights
// from its GRANT statements, so that every suite runs with the rights a site
// gives and no more.

#include <string>
#include <vector>

namespace dwindle::tools {

// The file as the build found it.
std::string siteCreateSqlFile();

// The GRANT statements of an isql script, in order, without their ";":
// comments ("--" to the line's end) dropped, each statement's lines joined by
// one blank. EFOpenError when the file cannot be read, EDatabaseError when it
// holds no GRANT.
std::vector<std::string> grantStatements(const std::string& fileName);

} // namespace dwindle::tools
