#pragma once
// What the check reads in the SQL texts that the server keeps (a trigger's
// source, RDB$TRIGGER_SOURCE; a view's select, RDB$VIEW_SOURCE): the words
// and symbols, with comments and string literals left out, so that a word in
// a comment or a message does not count as a statement.

#include <string>
#include <string_view>
#include <vector>

namespace dwindle::check {

struct SqlToken {
    std::string text; // a name in upper case (a quoted one as written), a number, a symbol; "'" for a literal
    int depth = 0;    // the parentheses around it
};

// The tokens of an SQL or PSQL text: names and key words upper-cased, a
// quoted name ("Image") as written without its quotes, "--" and "/* */"
// comments dropped, each string literal one "'" token, each other character
// a symbol of its own.
std::vector<SqlToken> sqlTokens(std::string_view text);

// What a trigger's source does to the row it fires for.
struct TriggerSourceFacts {
    bool setsImage = false;           // assigns new.IMAGE (=, INTO, RETURNING_VALUES)
    std::vector<std::string> raises;  // the exceptions it raises by name, in the source's order
    bool reraises = false;            // a bare EXCEPTION; in a WHEN block: the caught error again
    std::vector<std::string> handles; // the exceptions a WHEN block of it catches
};
TriggerSourceFacts readTriggerSource(std::string_view source);

// Whether a view's select, at its own level (not in a subquery), has what
// keeps Firebird from updating it through the view: DISTINCT, GROUP BY,
// HAVING, UNION or an aggregate function. Empty when it has none.
std::vector<std::string> viewSelectBlocksUpdate(std::string_view select);

} // namespace dwindle::check
