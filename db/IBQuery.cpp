/*
 * Runs one fixed SQL statement through the client library, with QueryState holding its handle,
 * column and parameter descriptors, parameters and cursor flags. Every Open and ExecSQL first
 * calls ready(), which requires an open connection, starts the connection's transaction when it is
 * inactive, and prepares the statement again whenever it was last prepared in some other
 * transaction or in none. prepare() registers the statement in the transaction's prepared list and
 * releaseStatement() removes it, so ending a transaction can release its statements. Open executes
 * a select and stands on its first row, Next fetches one row at a time, and ExecSQL runs any
 * statement once.
 */
#include "IBQuery.h"

#include "IBDatabase.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "db/internal/ClientInfo.h"
#include "db/internal/DatabaseState.h"
#include "db/internal/FbStatus.h"
#include "db/internal/QueryState.h"
#include "db/internal/SqlParameters.h"
#include "db/internal/StateAccess.h"
#include "db/internal/TransactionState.h"

#include <algorithm>

namespace dwindle {

QueryState& StateAccess::of(TIBQuery& query) noexcept
{
    return *query.state_;
}

namespace {

// Joins with '\n' between lines and none at the end: {"select", "x"} gives "select\nx", and no
// lines give an empty text.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += '\n';
        text += lines[i];
    }
    return text;
}

// Cursor names are unique within the process, so within every attachment.
std::string nextCursorName()
{
    static unsigned counter = 0;
    return "DWINDLE_CURSOR_" + std::to_string(++counter);
}

// The answer holds the item asked for, a two-byte length, then the type in that many bytes; any
// other leading byte gives 0, which isSelect counts as no select.
int statementTypeOf(const FbClient& fb, isc_stmt_handle* statement)
{
    ISC_STATUS_ARRAY status{};
    const char item = isc_info_sql_stmt_type;
    char answer[16] = {};
    fb.isc_dsql_sql_info(status, statement, 1, &item, sizeof answer, answer);
    check(fb, status);
    if (answer[0] != item)
        return 0;
    const int length = static_cast<int>(infoInteger(answer + 1, 2));
    return static_cast<int>(infoInteger(answer + 3, length));
}

using DescribeFn = decltype(&isc_dsql_describe);

// Describes columns or parameters, growing the descriptor when the first
// guess was too small.
void describe(const FbClient& fb, DescribeFn fn, isc_stmt_handle* statement, Sqlda& sqlda)
{
    ISC_STATUS_ARRAY status{};
    // One slot first; the call reports the real count. For seven columns, capacity 1 and count 7
    // give a resize to 7 and a second call that fills all seven.
    sqlda.resize(1);
    fn(status, statement, SQLDA_VERSION1, sqlda.get());
    check(fb, status);
    if (sqlda.count() > sqlda.capacity()) {
        const int needed = sqlda.count();
        sqlda.resize(needed);
        fn(status, statement, SQLDA_VERSION1, sqlda.get());
        check(fb, status);
    }
    sqlda.allocateBuffers();
}

// What isc_dsql_fetch returns, with a clean status, when no row is left.
constexpr ISC_STATUS kFetchEndOfData = 100;

bool isSelect(int type) noexcept
{
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

} // namespace

QueryState::QueryState(DatabaseState& db, std::string queryName, std::vector<std::string> lines)
    : database(db), name(std::move(queryName)), sql(std::move(lines))
{
    // A name written twice in the text gives two markers but one TParam, since names are compared
    // without case; params keep the order of first appearance.
    RewrittenSql rewritten = rewriteParameters(joinLines(sql));
    sqlText = std::move(rewritten.text);
    markerNames = std::move(rewritten.names);
    for (const std::string& marker : markerNames) {
        const bool known =
            std::any_of(params.begin(), params.end(), [&](const TParam& p) { return sameText(p.Name(), marker); });
        if (!known)
            params.emplace_back(marker);
    }
    statement.setClient(*database.client);
}

QueryState::~QueryState() = default;

void QueryState::fail(const std::string& what) const
{
    throw EDatabaseError(name + ": " + what);
}

TransactionState& QueryState::transaction()
{
    if (!database.transaction)
        throw EIBClientError(name + ": Transaction not assigned");
    return *database.transaction;
}

void QueryState::ready()
{
    database.requireOpen();
    TransactionState& tr = transaction();
    if (!tr.active())
        tr.start(); // the first statement after Connect starts the transaction
    // A released statement has no preparedIn, so after its transaction ends or is replaced, it is
    // prepared afresh in the current one.
    if (preparedIn != &tr) {
        releaseStatement();
        prepare(tr);
    }
}

void QueryState::prepare(TransactionState& tr)
{
    const FbClient& fb = *database.client;
    try {
        ISC_STATUS_ARRAY status{};
        fb.isc_dsql_alloc_statement2(status, database.attachment.get(), statement.get());
        if (failed(status)) {
            // A failed allocation leaves no handle to free, so the handle is dropped without a
            // call before the error is raised.
            statement.forget();
            raiseStatus(fb, status);
        }
        fb.isc_dsql_prepare(status, tr.handle.get(), statement.get(), 0, sqlText.c_str(),
                            static_cast<unsigned short>(database.sqlDialect), nullptr);
        check(fb, status);
        statementType = statementTypeOf(fb, statement.get());
        describe(fb, fb.isc_dsql_describe, statement.get(), out);
        describe(fb, fb.isc_dsql_describe_bind, statement.get(), in);
        // Binding is by position, so the server's count of markers must equal the count of names
        // taken from the text.
        if (static_cast<std::size_t>(in.count()) != markerNames.size())
            fail("The statement has " + std::to_string(in.count()) + " parameters, its text names " +
                 std::to_string(markerNames.size()));
        makeFields();
    } catch (...) {
        // A statement that failed to prepare is dropped again at once.
        fields.clear();
        statement.reset();
        statementType = 0;
        throw;
    }
    // Reached only on success, so a failed prepare leaves preparedIn null and the next ready()
    // tries again.
    preparedIn = &tr;
    tr.prepared.push_back(this);
}

void QueryState::fetch()
{
    forgetPictures();
    const FbClient& fb = *database.client;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = fb.isc_dsql_fetch(status, statement.get(), SQLDA_VERSION1, out.get());
    check(fb, status);
    // check has already thrown on an error, so any result other than 100 is a row.
    if (result == kFetchEndOfData) {
        eof = true;
        hasRow = false;
    } else {
        hasRow = true;
    }
}

void QueryState::closeCursor() noexcept
{
    // The close status is ignored: this runs from noexcept paths and always ends with the flags
    // reset, Eof set.
    if (cursorOpen && statement) {
        ISC_STATUS_ARRAY status{};
        database.client->isc_dsql_free_statement(status, statement.get(), DSQL_close);
    }
    cursorOpen = false;
    active = false;
    eof = true;
    hasRow = false;
    forgetPictures();
}

void QueryState::releaseStatement() noexcept
{
    // Clearing the flag first keeps closeCursor from sending a close for a handle that is about to
    // be freed anyway.
    cursorOpen = false; // dropping the statement closes its cursor
    closeCursor();
    fields.clear();
    statement.reset();
    cursorNamed = false;
    statementType = 0;
    out.resize(1);
    in.resize(1);
    if (preparedIn) {
        // Taking itself out of the list is what lets TransactionState::releaseStatements empty it
        // one statement at a time.
        std::erase(preparedIn->prepared, this);
        preparedIn = nullptr;
    }
}

TIBQuery::TIBQuery(std::string name, TIBDatabase& database, std::vector<std::string> sql)
    : state_(std::make_unique<QueryState>(StateAccess::of(database), std::move(name), std::move(sql)))
{
}

TIBQuery::~TIBQuery()
{
    state_->releaseStatement();
}

const std::string& TIBQuery::Name() const noexcept
{
    return state_->name;
}
void TIBQuery::SetLargeBlobReads(bool on) noexcept
{
    state_->largeBlobReads = on;
}
const std::vector<std::string>& TIBQuery::SQL() const noexcept
{
    return state_->sql;
}

void TIBQuery::Open()
{
    QueryState& q = *state_;
    q.ready();
    // Checked after ready(), so a non-select is still prepared, and its text is checked by the
    // server, before it fails.
    if (!isSelect(q.statementType))
        q.fail("SQL statement is not a select statement");
    q.closeCursor();
    q.bindParameters();
    const FbClient& fb = *q.database.client;
    ISC_STATUS_ARRAY status{};
    fb.isc_dsql_execute2(status, q.preparedIn->handle.get(), q.statement.get(), SQLDA_VERSION1,
                         q.in.count() ? q.in.get() : nullptr, nullptr);
    check(fb, status);
    // Set before the try, so a failure naming the cursor or fetching the first row still closes
    // it.
    q.cursorOpen = true;
    try {
        // cursorNamed is reset only by releaseStatement, so a new name is set once per prepare.
        if (!q.cursorNamed) { // a prepared statement keeps its cursor name
            const std::string cursor = nextCursorName();
            fb.isc_dsql_set_cursor_name(status, q.statement.get(), cursor.c_str(), 0);
            check(fb, status);
            q.cursorNamed = true;
        }
        q.active = true;
        q.eof = false;
        q.fetch();
    } catch (...) {
        q.closeCursor(); // an Open that fails leaves the statement closed
        throw;
    }
}

void TIBQuery::Close() noexcept
{
    state_->closeCursor();
}
bool TIBQuery::Active() const noexcept
{
    return state_->active;
}
bool TIBQuery::Eof() const noexcept
{
    return state_->eof;
}

void TIBQuery::Next()
{
    QueryState& q = *state_;
    // A closed query throws, while one at its end returns without a fetch, so Eof stays set.
    if (!q.active)
        q.fail("Cannot perform this operation on a closed dataset");
    if (q.eof)
        return;
    q.fetch();
}

TField& TIBQuery::FieldByName(const std::string& name)
{
    // The first field whose name matches without case wins; fail throws, so the loop's end never
    // returns.
    for (TField& f : state_->fields)
        if (sameText(f.FieldName(), name))
            return f;
    state_->fail("Field '" + name + "' not found");
}

TParam& TIBQuery::ParamByName(const std::string& name)
{
    for (TParam& p : state_->params)
        if (sameText(p.Name(), name))
            return p;
    state_->fail("Parameter '" + name + "' not found");
}

void TIBQuery::ExecSQL()
{
    QueryState& q = *state_;
    q.ready();
    q.closeCursor();
    q.bindParameters();
    const FbClient& fb = *q.database.client;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle* tr = q.preparedIn->handle.get();
    const XSQLDA* in = q.in.count() ? q.in.get() : nullptr;
    fb.isc_dsql_execute(status, tr, q.statement.get(), SQLDA_VERSION1, in);
    check(fb, status);
    // Executing a select opens a cursor that nothing reads; it is closed at once, and cursorOpen
    // stays false.
    if (isSelect(q.statementType)) {
        fb.isc_dsql_free_statement(status, q.statement.get(), DSQL_close);
        check(fb, status);
    }
}

} // namespace dwindle
