// The program's message for a status vector (statusMessage), on vectors built
// here as a server's would come, rendered by the desk's real client library
// (Debian 12's Firebird 3, libfbclient.so.2). The lines it knows stay as it
// writes them; the codes that later servers send and that it renders only as
// "unknown ISC error N" read as Firebird 4's client writes them, with their
// own arguments, and the lines after them come out as before.
// The expected texts: Firebird 3's and 4's isql on the same failures, a
// Firebird 5 server's log quoted in Firebird's own tests ("Wrong parallel
// workers value 9, valid range are from 1 to 8"), and Firebird's message
// printer (src/common/classes/MsgPrint.cpp: "<Missing arg #1 - possibly status
// vector overflow>").

#include "db/ClientLibrary.h"
#include "db/internal/FbClient.h"
#include "db/internal/FbStatus.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <string>
#include <vector>

namespace dwindle {
namespace {

// Status codes that Debian 12's Firebird 3 client does not know, as Firebird 4
// and 5 name them.
constexpr ISC_STATUS kEffectiveUser = 335545254;    // Firebird 4: "Effective user is @1"
constexpr ISC_STATUS kBase64Length = 335545216;     // Firebird 4: tom_decode64len
constexpr ISC_STATUS kHexLength = 335545257;        // Firebird 4: odd_hex_len
constexpr ISC_STATUS kTimeZoneRegion = 335545214;   // Firebird 4: invalid_timezone_region
constexpr ISC_STATUS kStatementTooLong = 335545126; // Firebird 4: "SQL statement is too long. ..."
constexpr ISC_STATUS kParallelWorkers = 335545286;  // Firebird 5: bad_par_workers
// A code in the engine's range that no Firebird release has used.
constexpr ISC_STATUS kUnusedCode = 335545999;

ISC_STATUS text(const char* s)
{
    return reinterpret_cast<ISC_STATUS>(s);
}

struct StatusCase {
    const char* name;
    std::vector<ISC_STATUS> vector; // up to its isc_arg_end
    std::string message;
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusMessage : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusMessage, ReadsAsTheServersClientWritesIt)
{
    const FbClient& client = loadFbClient(defaultClientLibrary());
    EXPECT_EQ(statusMessage(client, GetParam().vector.data()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, StatusMessage,
    ::testing::Values(
        // Known to the client: its lines, joined with CR LF.
        StatusCase{"KnownCode",
                   {isc_arg_gds, isc_no_priv, isc_arg_string, text("SELECT"), isc_arg_string, text("TABLE"),
                    isc_arg_string, text("EMPLOYEES"), isc_arg_end},
                   "no permission for SELECT access to TABLE EMPLOYEES"},
        StatusCase{"KnownCodesWithSqlState",
                   {isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -204, isc_arg_sql_state,
                    text("42S02"), isc_arg_gds, isc_random, isc_arg_string, text("NOSUCH"), isc_arg_end},
                   "Dynamic SQL Error\r\nSQL error code = -204\r\nNOSUCH"},
        // A known code whose line happens to read like the client's note for
        // an unknown one (a trigger's exception text, say) stays as it is.
        StatusCase{"KnownCodeReadingLikeAnUnknownOne",
                   {isc_arg_gds, isc_random, isc_arg_string, text("unknown ISC error 335544382"), isc_arg_end},
                   "unknown ISC error 335544382"},

        // Firebird 4's refusal: the user whose rights were weighed follows.
        StatusCase{"UnknownCodeAfterAKnownOne",
                   {isc_arg_gds, isc_no_priv, isc_arg_string, text("SELECT"), isc_arg_string, text("TABLE"),
                    isc_arg_string, text("EMPLOYEES"), isc_arg_gds, kEffectiveUser, isc_arg_string, text("PHOTOKEEPER"),
                    isc_arg_end},
                   "no permission for SELECT access to TABLE EMPLOYEES\r\nEffective user is PHOTOKEEPER"},
        // Its arguments are its own: the known code after it keeps its lines.
        StatusCase{"UnknownCodeBeforeAKnownOne",
                   {isc_arg_gds, kEffectiveUser, isc_arg_string, text("PHOTOKEEPER"), isc_arg_sql_state, text("28000"),
                    isc_arg_gds, isc_no_priv, isc_arg_string, text("UPDATE"), isc_arg_string, text("TABLE"),
                    isc_arg_string, text("IMAGES"), isc_arg_end},
                   "Effective user is PHOTOKEEPER\r\nno permission for UPDATE access to TABLE IMAGES"},
        StatusCase{"NumberArgument",
                   {isc_arg_gds, kBase64Length, isc_arg_number, 3, isc_arg_end},
                   "Wrong base64 text length 3, should be multiple of 4"},
        StatusCase{"TwoUnknownCodes",
                   {isc_arg_gds, kHexLength, isc_arg_number, 3, isc_arg_sql_state, text("22023"), isc_arg_gds,
                    kParallelWorkers, isc_arg_number, 9, isc_arg_number, 8, isc_arg_end},
                   "Invalid hex text length 3, should be multiple of 2\r\n"
                   "Wrong parallel workers value 9, valid range are from 1 to 8"},
        // A counted string is read to its count, not to a NUL.
        StatusCase{"CountedStringArgument",
                   {isc_arg_gds, kTimeZoneRegion, isc_arg_cstring, 7, text("Foo/Bar/Baz"), isc_arg_end},
                   "Invalid time zone region: Foo/Bar"},
        // The message's one final full stop goes, as for every message.
        StatusCase{"FinalFullStop",
                   {isc_arg_gds, kStatementTooLong, isc_arg_number, 10485760, isc_arg_end},
                   "SQL statement is too long. Maximum size is 10485760 bytes"},
        StatusCase{"ArgumentMissing",
                   {isc_arg_gds, kEffectiveUser, isc_arg_end},
                   "Effective user is <Missing arg #1 - possibly status vector overflow>"},

        // A code that the program has no text for: its number and arguments.
        StatusCase{"NoTextWithArguments",
                   {isc_arg_gds, kUnusedCode, isc_arg_string, text("PHOTOKEEPER"), isc_arg_number, 3, isc_arg_end},
                   "Firebird error 335545999 (PHOTOKEEPER, 3)"},
        StatusCase{"NoTextBeforeATextOfTheServer",
                   {isc_arg_gds, kUnusedCode, isc_arg_interpreted, text("connection lost"), isc_arg_end},
                   "Firebird error 335545999\r\nconnection lost"}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace dwindle
