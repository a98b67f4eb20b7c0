#pragma once
// Whole-database work as SYSDBA (db/AdminAttachment.h), with the test
// server's SYSDBA password: creating a database, running DDL and GRANT
// statements, closing other attachments and dropping it. For the tests, the
// demo and the benchmarks; the program itself never links this.

#include "db/AdminAttachment.h"

#include <string>

namespace dwindle::tools {

// The SYSDBA password that the server package keeps in the form
// ISC_PASSWORD="..." (the test server's file, TestServer.h, unless named);
// EFOpenError when the file cannot be read, EDatabaseError when it holds no
// password.
std::string readSysdbaPassword(const std::string& fileName);
std::string readSysdbaPassword();

class DatabaseAdmin {
public:
    // connectionString: "server:path", as the program composes it.
    explicit DatabaseAdmin(std::string connectionString, std::string password = readSysdbaPassword());

    const std::string& connectionString() const noexcept { return attachment_.connectionString(); }

    // Creates the database in the SQL dialect (3 unless told; pageSize 0:
    // the server's default; defaultCharset empty: NONE), with forced writes
    // off, and stays attached to it.
    void create(int pageSize = 0, int dialect = 3, const std::string& defaultCharset = {})
    {
        attachment_.create(pageSize, dialect, defaultCharset);
    }
    // Attaches to an existing database.
    void attach() { attachment_.attach(); }
    bool attached() const noexcept { return attachment_.attached(); }
    // Runs one statement in a transaction of its own, committed at once.
    void execute(const std::string& sql) { attachment_.execute(sql); }
    // Ends every other attachment to the database: each fails at its next
    // call as if its connection were lost. Attaches first when needed.
    void closeOtherAttachments() { attachment_.closeOtherAttachments(); }
    // Ends other attachments, then drops the database; detached afterwards.
    void drop() { attachment_.drop(); }
    void detach() noexcept { attachment_.detach(); }

private:
    AdminAttachment attachment_;
};

} // namespace dwindle::tools
