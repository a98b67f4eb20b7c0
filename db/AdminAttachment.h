#pragma once
// Whole-database work as SYSDBA, through the same client library as the
// program: creating a database, running DDL and GRANT statements, closing
// other attachments and dropping it. The program itself never does this; the
// tests, the demo and the benchmarks do (tools/DatabaseAdmin.h), through this
// one wrapper of the client calls it takes.

#include <memory>
#include <string>

namespace dwindle {

class AdminAttachment {
public:
    // connectionString: "server:path", as the program composes it; the
    // password is SYSDBA's. Loads the client library; attaches to nothing yet.
    AdminAttachment(std::string connectionString, std::string password);
    ~AdminAttachment(); // detaches; reports nothing
    AdminAttachment(const AdminAttachment&) = delete;
    AdminAttachment& operator=(const AdminAttachment&) = delete;

    const std::string& connectionString() const noexcept;

    // Creates the database in the SQL dialect (pageSize 0: the server's
    // default; defaultCharset empty: NONE), with forced writes off, and stays
    // attached to it.
    void create(int pageSize, int dialect, const std::string& defaultCharset);
    // Attaches to an existing database.
    void attach();
    bool attached() const noexcept;
    // Runs one statement in a transaction of its own, committed at once.
    void execute(const std::string& sql);
    // Ends every other attachment to the database: each fails at its next
    // call as if its connection were lost. Attaches first when needed.
    void closeOtherAttachments();
    // Ends other attachments, then drops the database; detached afterwards.
    void drop();
    void detach() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace dwindle
