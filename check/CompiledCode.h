#pragma once
// What a trigger, a procedure or a function does, read from its compiled form
// (its BLR, as the client library prints it: db/BlrText.h), not from the
// words of its source: the form that the server runs, which a stripped
// source leaves in the records. An assignment to the row's new picture is
// blr_assignment whose second operand is blr_field of the NEW context
// (context 1 of a trigger; 0 is OLD) named IMAGE; reading it (octet_length
// (new.IMAGE) into a log) is that field as the first operand, or anywhere
// else. Each element of the printout stands on a line of its own, its
// operands on the lines below it three blanks deeper, so the printout is read
// as a tree by its indentation.

#include <optional>
#include <string>
#include <vector>

namespace dwindle::check {

// A table that the code reads or writes, and how: what its statements need a
// right for, and whether a write commits on its own.
struct TableAccess {
    std::string table;
    bool select = false; // reads its rows or columns (a SELECT, a WHERE, SET N = N + 1)
    bool insert = false;
    bool update = false;
    bool erase = false;      // DELETE
    bool autonomous = false; // written inside IN AUTONOMOUS TRANSACTION, which commits whatever the caller does

    bool writes() const { return insert || update || erase; }
    // "SELECT", "INSERT", "UPDATE", "DELETE": the rights its statements need.
    std::vector<std::string> rightsNeeded() const;
};

// A procedure or function that the code calls.
struct RoutineCall {
    enum class Kind { Procedure, Function };
    Kind kind = Kind::Procedure;
    std::string package; // empty outside a package
    std::string name;
    bool autonomous = false; // called inside IN AUTONOMOUS TRANSACTION: what it writes commits on its own
};

struct CompiledCode {
    bool setsNewImage = false;         // gives NEW.IMAGE a value (an assignment, INTO, RETURNING_VALUES)
    std::vector<std::string> raises;   // the exceptions it raises, by name
    bool reraises = false;             // a bare EXCEPTION (the caught error again), or another error it raises
    std::vector<std::string> handles;  // the exceptions that a WHEN block of it catches
    std::vector<std::string> advances; // the sequences it advances (GEN_ID by a step other than 0, NEXT VALUE FOR)
    std::vector<TableAccess> tables;   // one entry a table, or two where it also writes it autonomously
    std::vector<RoutineCall> calls;
    bool autonomous = false; // it has an IN AUTONOMOUS TRANSACTION block
    bool dynamicSql = false; // EXECUTE STATEMENT: a statement made while it runs, which no record shows
};

// The context under which a trigger's code reaches the row's new values.
inline constexpr int kNewContext = 1;

// Reads the printout of compiled code. newContext: kNewContext for a
// trigger's code, -1 for a procedure's or a function's, which have no NEW.
// Where the layout does not tell an operand from another (an assignment
// without its two operands, EXECUTE STATEMENT ... INTO), a use of NEW.IMAGE
// there counts as setting it: the reading errs towards "it may change the
// picture".
CompiledCode readCompiledCode(const std::vector<std::string>& printout, int newContext);

} // namespace dwindle::check
