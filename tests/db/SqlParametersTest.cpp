// Named parameters rewritten to the client's "?" markers: which ":NAME"s are
// markers, which are text (quoted strings, quoted names, comments), and the
// names in the order the client binds them. Every expected text below is
// written out by hand.

#include "db/internal/SqlParameters.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace dwindle {
namespace {

// One row of the table: the statement as written, the text expected after rewriting, and the names
// expected in the order their "?" markers appear, with repeats kept.
struct RewriteCase {
    const char* label;
    std::string sql;
    std::string text;
    std::vector<std::string> names;
};

// Lets gtest name a failing case by its label instead of printing the struct's bytes.
void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.label;
}

class RewriteParameters : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteParameters, GivesTheClientTextAndTheNamesInMarkerOrder)
{
    const RewriteCase& c = GetParam();
    // Each case rewrites its statement once, and the text and the names are checked apart, so a
    // failure shows which of the two differs.
    const RewrittenSql rewritten = rewriteParameters(c.sql);
    EXPECT_EQ(rewritten.text, c.text);
    // The vectors are compared whole, so both order and repetition count: ":ID" used twice must
    // give {"ID", "ID"}.
    EXPECT_EQ(rewritten.names, c.names);
}

// Worked example: "x ::A" gives "x :?", because the first colon is followed by another colon
// rather than a name's start, so only the second colon begins a marker. Strings, quoted names and
// comments pass through unchanged, even when never closed.
const RewriteCase kCases[] = {
    {"the update",
     "update EMPLOYEE_IMAGE set IMAGE = :IMAGE\nwhere IMAGEID = :IMAGEID",
     "update EMPLOYEE_IMAGE set IMAGE = ?\nwhere IMAGEID = ?",
     {"IMAGE", "IMAGEID"}},
    {"no markers", "select count(*) from EMPLOYEE_IMAGE", "select count(*) from EMPLOYEE_IMAGE", {}},
    {"empty", "", "", {}},
    {"a name used twice is bound twice", "where A = :ID or B = :ID", "where A = ? or B = ?", {"ID", "ID"}},
    {"names keep their case", "values (:Image, :imageId)", "values (?, ?)", {"Image", "imageId"}},
    {"digits, underscore and dollar inside a name", "(:a_1$b,:_c)", "(?,?)", {"a_1$b", "_c"}},
    {"no marker starts with a digit or a dollar", "x = :1 and y = :$z", "x = :1 and y = :$z", {}},
    {"a colon at the end", "x :", "x :", {}},
    {"a doubled colon", "x ::A", "x :?", {"A"}},
    {"a marker right after text", "a||:B", "a||?", {"B"}},
    {"inside a string", "where N = ':NAME' and M = :M", "where N = ':NAME' and M = ?", {"M"}},
    {"a doubled quote stays inside the string", "'it''s :X' || :Y", "'it''s :X' || ?", {"Y"}},
    {"a string that ends the text with a doubled quote", "':X'''", "':X'''", {}},
    {"inside a quoted name", "select \":COL\" from T where A = :A", "select \":COL\" from T where A = ?", {"A"}},
    {"a double quote inside a string", "'\"' = :P", "'\"' = ?", {"P"}},
    {"a string never closed", "'abc :X", "'abc :X", {}},
    {"a line comment to its line's end",
     "select 1 -- :NOT\nfrom T where A = :A",
     "select 1 -- :NOT\nfrom T where A = ?",
     {"A"}},
    {"a line comment at the text's end", "x = :A -- :B", "x = ? -- :B", {"A"}},
    {"one minus is no comment", "a - :B", "a - ?", {"B"}},
    {"a block comment", "/* :NOT\n :NOR */ :A", "/* :NOT\n :NOR */ ?", {"A"}},
    {"a block comment never closed", ":A /* :X", "? /* :X", {"A"}},
    {"one slash is no comment", ":A / :B", "? / ?", {"A", "B"}},
};

// ValuesIn runs the test once for each element of kCases, in table order.
INSTANTIATE_TEST_SUITE_P(Cases, RewriteParameters, ::testing::ValuesIn(kCases));

} // namespace
} // namespace dwindle
