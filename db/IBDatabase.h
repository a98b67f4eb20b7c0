#pragma once
// The connection: the first of the database components of the window (the
// connection, its transaction in IBTransaction.h, the statements in
// IBQuery.h), thin classes over the Firebird client library. Nothing above
// this layer sees a status vector or a client handle.
//
// The links are fixed when a component is made: a transaction names its
// connection, a statement names its connection and runs in that
// connection's one transaction. The connection outlives both; the picture
// store (PictureStore.h) makes and releases them in the window's order.

#include "ClientLibrary.h"

#include <memory>
#include <string>
#include <vector>

namespace dwindle {

struct DatabaseState;

// The one connection. Creating it loads the client library (EIBClientError or
// EOSError when that fails); nothing connects until Connected is set.
// clientLibrary: the file name handed to dlopen; the library is loaded once
// per process and stays loaded.
class TIBDatabase {
public:
    explicit TIBDatabase(std::string name = "dbPaxtor", std::string clientLibrary = defaultClientLibrary());
    ~TIBDatabase(); // closes an open connection; a failure while closing is not reported
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    const std::string& Name() const noexcept;
    bool Connected() const noexcept;
    // True: attach with DatabaseName and Params, then settle the SQL dialect.
    // False: end the active transaction (committed), close statements, detach.
    void SetConnected(bool value);

    const std::string& DatabaseName() const noexcept;
    void SetDatabaseName(const std::string& name); // "Cannot perform operation -- DB is currently open" when open
    // Lines of the form name=value ("user_name=...", "password=..."); only those two are known.
    const std::vector<std::string>& Params() const noexcept;
    void SetParams(const std::vector<std::string>& params);
    int SQLDialect() const noexcept; // 3 until a database of a lower dialect lowers it
    // The server's name for its own version ("LI-V3.0.11.33703 Firebird 3.0"),
    // asked in one round trip; requires an open connection.
    std::string ServerVersion();

private:
    friend struct StateAccess; // the layer's own way to the state (internal/StateAccess.h)
    std::unique_ptr<DatabaseState> state_;
};

} // namespace dwindle
