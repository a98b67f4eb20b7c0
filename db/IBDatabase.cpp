#include "IBDatabase.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "db/internal/ClientInfo.h"
#include "db/internal/DatabaseParameters.h"
#include "db/internal/DatabaseState.h"
#include "db/internal/FbStatus.h"
#include "db/internal/StateAccess.h"
#include "db/internal/TransactionState.h"

#include <signal.h>

#include <algorithm>

namespace dwindle {

DatabaseState& StateAccess::of(TIBDatabase& database) noexcept
{
    return *database.state_;
}

namespace {

// The client library puts its own SIGINT and SIGTERM handlers in place when it
// attaches; they would shut its connections down behind the program's back
// (and end the transaction without its commit). The program keeps whatever
// handling the process had before the attach.
class KeepTerminationHandlers {
public:
    KeepTerminationHandlers() noexcept
    {
        sigaction(SIGINT, nullptr, &interrupt_);
        sigaction(SIGTERM, nullptr, &terminate_);
    }
    ~KeepTerminationHandlers()
    {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGTERM, &terminate_, nullptr);
    }
    KeepTerminationHandlers(const KeepTerminationHandlers&) = delete;
    KeepTerminationHandlers& operator=(const KeepTerminationHandlers&) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction terminate_ {};
};

// The attach parameters: the version item, then one item per parameter line.
// Only the user name and the password are known; nothing else is ever sent.
DatabaseParameters buildDpb(const std::vector<std::string>& params)
{
    DatabaseParameters dpb;
    for (const std::string& line : params) {
        if (trimmed(line).empty())
            continue;
        const auto eq = line.find('=');
        std::string key = trimmed(line.substr(0, eq));
        for (char& c : key) // named in lower case, as the client's constants are
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key.rfind("isc_dpb_", 0) == 0)
            key.erase(0, 8);
        if (key == "user_name")
            dpb.addText(isc_dpb_user_name, value, "user_name");
        else if (key == "password")
            dpb.addText(isc_dpb_password, value, "password");
        else
            throw EIBClientError("DPB Constant (isc_dpb_" + key + ") is unknown");
    }
    return dpb;
}

} // namespace

void DatabaseState::requireOpen() const
{
    if (!connected())
        throw EIBClientError("Cannot perform operation -- DB is not open");
}

void DatabaseState::close(bool report)
{
    if (!connected())
        return;
    // The transaction ends, and its statements with it, while the attachment
    // still exists.
    std::exception_ptr failure;
    if (transaction) {
        failure = transaction->endQuietly();
        transaction->releaseStatements();
    }

    ISC_STATUS_ARRAY status{};
    client->isc_detach_database(status, attachment.get());
    if (failed(status)) {
        // A connection that is already gone cannot be detached again; the
        // handle is given up either way.
        attachment.forget();
        if (report && !failure)
            raiseStatus(*client, status);
    }
    attachment.forget();
    if (report && failure)
        std::rethrow_exception(failure);
}

TIBDatabase::TIBDatabase(std::string name, std::string clientLibrary) : state_(std::make_unique<DatabaseState>())
{
    state_->name = std::move(name);
    state_->client = &loadFbClient(clientLibrary);
    state_->attachment.setClient(*state_->client);
}

TIBDatabase::~TIBDatabase()
{
    try {
        state_->close(false);
    } catch (...) {
        // Closing at release reports nothing.
    }
}

const std::string& TIBDatabase::Name() const noexcept
{
    return state_->name;
}
bool TIBDatabase::Connected() const noexcept
{
    return state_->connected();
}
const std::string& TIBDatabase::DatabaseName() const noexcept
{
    return state_->databaseName;
}
const std::vector<std::string>& TIBDatabase::Params() const noexcept
{
    return state_->params;
}
int TIBDatabase::SQLDialect() const noexcept
{
    return state_->sqlDialect;
}

std::string TIBDatabase::ServerVersion()
{
    state_->requireOpen();
    const FbClient& fb = *state_->client;
    const char items[] = {static_cast<char>(isc_info_firebird_version), static_cast<char>(isc_info_end)};
    char answer[512] = {};
    ISC_STATUS_ARRAY status{};
    fb.isc_database_info(status, state_->attachment.get(), sizeof items, items, sizeof answer, answer);
    check(fb, status);
    // The item, its length (2 bytes), a count of texts, then each text after
    // its length byte; the first text names the server.
    if (static_cast<unsigned char>(answer[0]) != isc_info_firebird_version)
        return {};
    const int length = static_cast<int>(infoInteger(answer + 1, 2));
    if (length < 2 || length > static_cast<int>(sizeof answer) - 3)
        return {};
    const int textLength = static_cast<unsigned char>(answer[4]);
    if (textLength > length - 2)
        return {};
    return std::string(answer + 5, static_cast<std::size_t>(textLength));
}

void TIBDatabase::SetDatabaseName(const std::string& name)
{
    if (state_->connected())
        throw EIBClientError("Cannot perform operation -- DB is currently open");
    state_->databaseName = name;
}

void TIBDatabase::SetParams(const std::vector<std::string>& params)
{
    if (state_->connected())
        throw EIBClientError("Cannot perform operation -- DB is currently open");
    state_->params = params;
}

void TIBDatabase::SetConnected(bool value)
{
    DatabaseState& d = *state_;
    if (!value) {
        d.close(true);
        return;
    }
    if (d.connected())
        return;
    if (d.databaseName.empty())
        throw EIBClientError("Database name is missing");

    const DatabaseParameters dpb = buildDpb(d.params);
    const FbClient& fb = *d.client;
    ISC_STATUS_ARRAY status{};
    {
        const KeepTerminationHandlers keep;
        fb.isc_attach_database(status, 0, d.databaseName.c_str(), d.attachment.get(), dpb.size(), dpb.data());
    }
    if (failed(status)) {
        d.attachment.forget(); // a failed attach leaves no handle
        raiseStatus(fb, status);
    }

    // The database's own dialect; one that gives no answer is dialect 1. A
    // failure here leaves the attachment open, to be closed by the next
    // SetConnected(false).
    const char items[] = {static_cast<char>(isc_info_db_sql_dialect), static_cast<char>(isc_info_end)};
    char answer[64] = {};
    fb.isc_database_info(status, d.attachment.get(), sizeof items, items, sizeof answer, answer);
    check(fb, status);
    int dialect = 1;
    if (static_cast<unsigned char>(answer[0]) == isc_info_db_sql_dialect) {
        const int length = static_cast<int>(infoInteger(answer + 1, 2));
        if (length > 0 && length <= static_cast<int>(sizeof answer) - 3)
            dialect = static_cast<int>(infoInteger(answer + 3, length));
    }
    if (dialect < d.sqlDialect)
        d.sqlDialect = dialect;
}

} // namespace dwindle
