#include "IBQuery.h"

#include "IBDatabase.h"
#include "IBTransaction.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "db/internal/ClientInfo.h"
#include "db/internal/ComponentLinks.h"
#include "db/internal/DatabaseState.h"
#include "db/internal/FbStatus.h"
#include "db/internal/QueryState.h"
#include "db/internal/SqlParameters.h"
#include "db/internal/TransactionState.h"

#include <algorithm>

namespace dwindle {

namespace {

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

QueryState::QueryState() = default;
QueryState::~QueryState() = default;

void QueryState::fail(const std::string& what) const
{
    throw EDatabaseError(name + ": " + what);
}

DatabaseState& QueryState::effectiveDatabase()
{
    if (database)
        return *database;
    if (transaction && transaction->database)
        return *transaction->database;
    throw EIBClientError(name + ": Database not assigned");
}

TransactionState& QueryState::effectiveTransaction()
{
    if (transaction)
        return *transaction;
    DatabaseState& db = effectiveDatabase();
    if (db.defaultTransaction)
        return db.defaultTransaction->impl();
    throw EIBClientError(name + ": Transaction not assigned");
}

void QueryState::ready()
{
    DatabaseState& db = effectiveDatabase();
    db.requireOpen();
    TransactionState& tr = effectiveTransaction();
    if (!tr.active())
        tr.start(); // the first statement after Connect starts the transaction
    if (preparedIn != &tr) {
        releaseStatement();
        prepare(tr);
    }
}

void QueryState::prepare(TransactionState& tr)
{
    DatabaseState& db = effectiveDatabase();
    const FbClient& fb = *db.client;
    client = &fb;
    statement.setClient(fb);
    try {
        ISC_STATUS_ARRAY status{};
        fb.isc_dsql_alloc_statement2(status, db.attachment.get(), statement.get());
        if (failed(status)) {
            statement.forget();
            raiseStatus(fb, status);
        }
        fb.isc_dsql_prepare(status, tr.handle.get(), statement.get(), 0, sqlText.c_str(),
                            static_cast<unsigned short>(db.sqlDialect), nullptr);
        check(fb, status);
        statementType = statementTypeOf(fb, statement.get());
        describe(fb, fb.isc_dsql_describe, statement.get(), out);
        describe(fb, fb.isc_dsql_describe_bind, statement.get(), in);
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
    preparedIn = &tr;
    tr.prepared.push_back(this);
}

void QueryState::fetch()
{
    forgetPictures();
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = client->isc_dsql_fetch(status, statement.get(), SQLDA_VERSION1, out.get());
    check(*client, status);
    if (result == kFetchEndOfData) {
        eof = true;
        hasRow = false;
    } else {
        hasRow = true;
    }
}

void QueryState::closeCursor() noexcept
{
    if (cursorOpen && statement) {
        ISC_STATUS_ARRAY status{};
        client->isc_dsql_free_statement(status, statement.get(), DSQL_close);
    }
    cursorOpen = false;
    active = false;
    eof = true;
    hasRow = false;
    forgetPictures();
}

void QueryState::releaseStatement() noexcept
{
    cursorOpen = false; // dropping the statement closes its cursor
    closeCursor();
    fields.clear();
    statement.reset();
    cursorNamed = false;
    statementType = 0;
    out.resize(1);
    in.resize(1);
    if (preparedIn) {
        eraseFrom(preparedIn->prepared, this);
        preparedIn = nullptr;
    }
}

TIBQuery::TIBQuery(std::string name, TIBDatabase* database, TIBTransaction* transaction, std::vector<std::string> sql)
    : impl_(std::make_unique<QueryState>())
{
    QueryState& q = *impl_;
    q.owner = this;
    q.name = std::move(name);
    q.sql = std::move(sql);
    RewrittenSql rewritten = rewriteParameters(joinLines(q.sql));
    q.sqlText = std::move(rewritten.text);
    q.markerNames = std::move(rewritten.names);
    for (const std::string& marker : q.markerNames) {
        const bool known = std::any_of(q.params.begin(), q.params.end(),
                                       [&](const auto& p) { return sameText(p->Name(), marker); });
        if (!known)
            q.params.push_back(QueryState::makeParam(marker));
    }
    q.client = database      ? database->impl().client
               : transaction ? transaction->impl().client
                             : &loadFbClient(defaultClientLibrary());
    q.statement.setClient(*q.client);
    SetDatabase(database);
    SetTransaction(transaction);
}

TIBQuery::~TIBQuery()
{
    QueryState& q = *impl_;
    q.releaseStatement();
    if (q.database)
        eraseFrom(q.database->queries, &q);
    if (q.transaction)
        eraseFrom(q.transaction->users, &q);
}

const std::string& TIBQuery::Name() const noexcept { return impl_->name; }
void TIBQuery::SetLargeBlobReads(bool on) noexcept { impl_->largeBlobReads = on; }
const std::vector<std::string>& TIBQuery::SQL() const noexcept { return impl_->sql; }
TIBDatabase* TIBQuery::Database() const noexcept { return impl_->database ? impl_->database->owner : nullptr; }
TIBTransaction* TIBQuery::Transaction() const noexcept
{
    return impl_->transaction ? impl_->transaction->owner : nullptr;
}

void TIBQuery::SetDatabase(TIBDatabase* database)
{
    QueryState& q = *impl_;
    DatabaseState* next = database ? &database->impl() : nullptr;
    if (next == q.database)
        return;
    q.releaseStatement();
    if (q.database)
        eraseFrom(q.database->queries, &q);
    q.database = next;
    if (next) {
        next->queries.push_back(&q);
        q.client = next->client;
        q.statement.setClient(*q.client);
    }
}

void TIBQuery::SetTransaction(TIBTransaction* transaction)
{
    QueryState& q = *impl_;
    TransactionState* next = transaction ? &transaction->impl() : nullptr;
    if (next == q.transaction)
        return;
    q.releaseStatement();
    if (q.transaction)
        eraseFrom(q.transaction->users, &q);
    q.transaction = next;
    if (next)
        next->users.push_back(&q);
}

void TIBQuery::Open()
{
    QueryState& q = *impl_;
    q.ready();
    if (!isSelect(q.statementType))
        q.fail("SQL statement is not a select statement");
    q.closeCursor();
    q.bindParameters();
    const FbClient& fb = *q.client;
    ISC_STATUS_ARRAY status{};
    fb.isc_dsql_execute2(status, q.preparedIn->handle.get(), q.statement.get(), SQLDA_VERSION1,
                         q.in.count() ? q.in.get() : nullptr, nullptr);
    check(fb, status);
    q.cursorOpen = true;
    try {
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

void TIBQuery::Close() noexcept { impl_->closeCursor(); }
bool TIBQuery::Active() const noexcept { return impl_->active; }
bool TIBQuery::Eof() const noexcept { return impl_->eof; }

void TIBQuery::Next()
{
    QueryState& q = *impl_;
    if (!q.active)
        q.fail("Cannot perform this operation on a closed dataset");
    if (q.eof)
        return;
    q.fetch();
}

TField& TIBQuery::FieldByName(const std::string& name)
{
    for (auto& f : impl_->fields)
        if (sameText(f->FieldName(), name))
            return *f;
    impl_->fail("Field '" + name + "' not found");
}

TParam& TIBQuery::ParamByName(const std::string& name)
{
    for (auto& p : impl_->params)
        if (sameText(p->Name(), name))
            return *p;
    impl_->fail("Parameter '" + name + "' not found");
}

void TIBQuery::ExecSQL()
{
    QueryState& q = *impl_;
    q.ready();
    q.closeCursor();
    q.bindParameters();
    const FbClient& fb = *q.client;
    ISC_STATUS_ARRAY status{};
    isc_tr_handle* tr = q.preparedIn->handle.get();
    const XSQLDA* in = q.in.count() ? q.in.get() : nullptr;
    fb.isc_dsql_execute(status, tr, q.statement.get(), SQLDA_VERSION1, in);
    check(fb, status);
    if (isSelect(q.statementType)) {
        fb.isc_dsql_free_statement(status, q.statement.get(), DSQL_close);
        check(fb, status);
    }
}

} // namespace dwindle
