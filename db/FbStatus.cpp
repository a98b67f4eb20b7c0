#include "db/internal/FbStatus.h"

#include "db/internal/FbMessages.h"

#include "core/Exceptions.h"

#include <optional>
#include <vector>

namespace dwindle {

namespace {

// A status code as fb_interpret reads it from a status vector, with its
// arguments as text.
struct StatusCode {
    ISC_STATUS code = 0;
    std::vector<std::string> arguments;
};

// The code that fb_interpret renders next from the cursor, read by its rules:
// a leading SQLSTATE is passed over; an entry of kind isc_arg_gds or
// isc_arg_warning carries a code ("no error, but warnings" names the first
// warning's), followed by up to ten arguments of kind isc_arg_string,
// isc_arg_cstring (length and text) or isc_arg_number (printed in decimal).
// Nothing for an entry of another kind (isc_arg_interpreted, isc_arg_unix,
// ...), which carries no code, or for the end.
std::optional<StatusCode> codeAt(const ISC_STATUS* v)
{
    if (v[0] == isc_arg_sql_state)
        v += 2;
    if (v[0] != isc_arg_gds && v[0] != isc_arg_warning)
        return std::nullopt;
    StatusCode next;
    if (v[1] == 0 && v[2] == isc_arg_warning) {
        next.code = v[3];
        v += 4;
    } else {
        next.code = v[1];
        v += 2;
    }
    constexpr std::size_t kMaxArguments = 10;
    for (bool more = true; more && next.arguments.size() < kMaxArguments;) {
        switch (v[0]) {
        case isc_arg_string: {
            const auto* text = reinterpret_cast<const char*>(v[1]);
            next.arguments.emplace_back(text ? text : "(null)");
            v += 2;
            break;
        }
        case isc_arg_cstring: {
            const auto* text = reinterpret_cast<const char*>(v[2]);
            next.arguments.emplace_back(text ? std::string(text, static_cast<std::size_t>(v[1])) : "(null)");
            v += 3;
            break;
        }
        case isc_arg_number:
            next.arguments.push_back(std::to_string(v[1]));
            v += 2;
            break;
        default:
            more = false;
        }
    }
    return next;
}

// fb_interpret's line for a code that its message file and its own table
// lack.
std::string unknownCodeLine(ISC_STATUS code)
{
    return "unknown ISC error " + std::to_string(code);
}

bool clientKnows(const FbClient& client, ISC_STATUS code)
{
    const ISC_STATUS bare[] = {isc_arg_gds, code, isc_arg_end};
    const ISC_STATUS* cursor = bare;
    char line[256];
    return client.fb_interpret(line, sizeof line, &cursor) > 0 && line != unknownCodeLine(code);
}

// A message text of Firebird's, its arguments put in as Firebird's clients
// do: @1..@9 the argument of that number (where the status vector lacks it,
// the Firebird client's own note), @@ an @.
std::string withArguments(const char* text, const std::vector<std::string>& arguments)
{
    std::string line;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '@' && p[1] == '@') {
            line += '@';
            ++p;
        } else if (p[0] == '@' && p[1] >= '1' && p[1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(p[1] - '0');
            line += n <= arguments.size()
                        ? arguments[n - 1]
                        : "<Missing arg #" + std::to_string(n) + " - possibly status vector overflow>";
            ++p;
        } else {
            line += *p;
        }
    }
    return line;
}

// The line for a code that the client library cannot render: the text of a
// later Firebird's that the program knows for it, else the code and its
// arguments.
std::string laterCodeLine(const StatusCode& status)
{
    if (const char* text = laterFirebirdMessage(status.code))
        return withArguments(text, status.arguments);
    std::string line = "Firebird error " + std::to_string(status.code);
    for (std::size_t i = 0; i < status.arguments.size(); ++i)
        line += (i == 0 ? " (" : ", ") + status.arguments[i];
    if (!status.arguments.empty())
        line += ')';
    return line;
}

} // namespace

std::string statusMessage(const FbClient& client, const ISC_STATUS* status)
{
    std::string message;
    const ISC_STATUS* cursor = status;
    char line[1024];
    bool first = true;
    // fb_interpret is the bounded successor of isc_interprete: same lines,
    // but it is told the buffer's size. It renders a code its library does
    // not know (a later server's) as "unknown ISC error N", passing over the
    // code's arguments; that line is made here from the code and the
    // arguments, read before fb_interpret moves on.
    for (;;) {
        const std::optional<StatusCode> next = codeAt(cursor);
        if (client.fb_interpret(line, sizeof line, &cursor) <= 0)
            break;
        std::string text = line;
        if (next && text == unknownCodeLine(next->code) && !clientKnows(client, next->code))
            text = laterCodeLine(*next);
        if (!first && (message.empty() || message.back() != '\n'))
            message += "\r\n";
        message += text;
        first = false;
    }
    if (!message.empty() && message.back() == '.')
        message.pop_back();
    return message;
}

void raiseStatus(const FbClient& client, const ISC_STATUS* status)
{
    const long sqlCode = client.isc_sqlcode(status);
    const long engineCode = static_cast<long>(status[1]);
    std::string message = statusMessage(client, status);
    if (sqlCode == -551)
        throw EIBInterBaseRoleError(std::move(message), sqlCode, engineCode);
    throw EIBInterBaseError(std::move(message), sqlCode, engineCode);
}

} // namespace dwindle
