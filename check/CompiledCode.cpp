/*
 * Reads the printed form of compiled code and reports what that code does: the tables it reads and
 * writes, the generators it advances, the exceptions it raises and handles, the routines it calls,
 * whether it runs autonomous blocks or dynamic SQL, and whether it assigns IMAGE in the NEW
 * context. linesOf first turns each printed line into a Line that holds its column and
 * comma-separated items. Depth comes from the column, and an element's direct operands stand
 * exactly three columns deeper. ScopeReader then makes several passes over a range of lines: it
 * marks out sub-routines, autonomous blocks, relation contexts and assignment targets, then reads
 * each remaining line, and finally merges each sub-routine's own reading into the result.
 */
#include "CompiledCode.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>

namespace dwindle::check {

namespace {

// One line of the printout: where its element stands, and its items
// ("blr_field", "1", "5", "'I'", ...). A line may begin with a number left
// over from the element above it ("1,   blr_field, ..."): its element is its
// first blr_ item, and its column that item's.
struct Line {
    // Column of the line's "blr_" item in the text, or of its first non-blank where it has none:
    // subtreeEnd and operands compare depth by it alone.
    std::size_t column = 0;
    std::size_t verbAt = 0; // the index of the element's item; items.size() where the line has none
    std::vector<std::string> items;

    const std::string& verb() const
    {
        // Static so that verb() can return a reference even for a line with no element.
        static const std::string none;
        return verbAt < items.size() ? items[verbAt] : none;
    }
    bool is(const char* name) const { return verb() == name; }
};

// Example: "   1,   blr_field, 0" gives items {"1", "blr_field", "0"}, column 8 (where "blr_"
// starts) and verbAt 1, since the leading "1" is left over from the line above.
std::vector<Line> linesOf(const std::vector<std::string>& printout)
{
    std::vector<Line> lines;
    for (const std::string& text : printout) {
        Line line;
        const std::size_t blr = text.find("blr_");
        const std::size_t first = text.find_first_not_of(' ');
        // A line of blanks only has no column and no item, so it is dropped and never splits a
        // subtree.
        if (first == std::string::npos)
            continue;
        line.column = blr == std::string::npos ? first : blr;
        std::size_t at = 0;
        // The bound is inclusive so that the text after the last comma is read as an item too; a
        // trailing comma gives an empty item, which is dropped.
        while (at <= text.size()) {
            const std::size_t comma = text.find(',', at);
            const std::size_t end = comma == std::string::npos ? text.size() : comma;
            std::string item = text.substr(at, end - at);
            // On an all-blank item both erases leave it empty: find_first_not_of gives npos,
            // erasing from 0 to npos clears it, and npos + 1 wraps to 0.
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
            if (!item.empty())
                line.items.push_back(item);
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        // Default: no element on this line, which verb() reports as the empty string.
        line.verbAt = line.items.size();
        for (std::size_t i = 0; i < line.items.size(); ++i)
            if (line.items[i].rfind("blr_", 0) == 0) {
                line.verbAt = i;
                break;
            }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool number(const std::string& item, long& value)
{
    // Only whole decimal items count. "'A'" and "blr_long" fail the first-character test, "5x"
    // fails the used-length check, and an out-of-range value throws inside stol and returns false.
    if (item.empty() || !(std::isdigit(static_cast<unsigned char>(item[0])) || item[0] == '-'))
        return false;
    try {
        std::size_t used = 0;
        value = std::stol(item, &used);
        return used == item.size();
    } catch (const std::exception&) {
        return false;
    }
}

// A name at items[at]: its length, then one item per byte, 'A' for a
// printable character and its code otherwise (32 for a blank). Moves at past
// it; empty where the items are no name.
std::string nameAt(const std::vector<std::string>& items, std::size_t& at)
{
    // Example from the rule above: items "2", "'I'", "32" at at give "I " and move at on by 3. Any
    // failure returns empty and leaves at where it was, because at is moved only at the end.
    long length = 0;
    if (at >= items.size() || !number(items[at], length) || length < 0 ||
        at + 1 + static_cast<std::size_t>(length) > items.size())
        return {};
    std::string name;
    for (std::size_t i = at + 1; i <= at + static_cast<std::size_t>(length); ++i) {
        const std::string& item = items[i];
        long code = 0;
        if (item.size() == 3 && item.front() == '\'' && item.back() == '\'')
            name += item[1];
        else if (number(item, code))
            name += static_cast<char>(code & 0xFF);
        else
            return {};
    }
    at += 1 + static_cast<std::size_t>(length);
    return name;
}

// The name right after the element's item.
std::string nameAfterVerb(const Line& line, std::size_t skip = 0)
{
    // skip passes over items that stand between the element and its name, such as blr_abort's
    // kind.
    std::size_t at = line.verbAt + 1 + skip;
    return nameAt(line.items, at);
}

// The lines that belong to the element of lines[i]: those after it that
// stand deeper, up to the first that does not.
std::size_t subtreeEnd(const std::vector<Line>& lines, std::size_t i, std::size_t end)
{
    // The element's own line is excluded. When every later line up to end stands deeper, end
    // itself is returned.
    std::size_t j = i + 1;
    while (j < end && lines[j].column > lines[i].column)
        ++j;
    return j;
}

// The operands of lines[i]: the lines of its subtree one level deeper.
std::vector<std::size_t> operands(const std::vector<Line>& lines, std::size_t i, std::size_t end)
{
    std::vector<std::size_t> found;
    const std::size_t last = subtreeEnd(lines, i, end);
    // Lines more than three columns deeper are operands of those operands, not of lines[i].
    for (std::size_t j = i + 1; j < last; ++j)
        if (lines[j].column == lines[i].column + 3)
            found.push_back(j);
    return found;
}

bool zeroLiteral(const Line& line)
{
    // Needs the element, its type and at least one more item. The item right after the type is not
    // examined, and every item from the one after that must read "0". With no items past that
    // point it still counts as zero.
    if (!line.is("blr_literal") || line.verbAt + 3 > line.items.size())
        return false;
    const std::string& type = line.items[line.verbAt + 1];
    if (type != "blr_long" && type != "blr_short" && type != "blr_int64")
        return false;
    for (std::size_t i = line.verbAt + 3; i < line.items.size(); ++i)
        if (line.items[i] != "0")
            return false;
    return true;
}

void addOnce(std::vector<std::string>& list, const std::string& item)
{
    // Empty names (nameAt's failure) and repeats are skipped, and first-seen order is kept.
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

TableAccess& tableEntry(CompiledCode& code, const std::string& table, bool autonomous)
{
    // One entry per table and autonomy pair, so a table written both inside and outside an
    // autonomous block gets two entries, one for each kind of commit.
    for (TableAccess& t : code.tables)
        if (t.table == table && t.autonomous == autonomous)
            return t;
    TableAccess& t = code.tables.emplace_back();
    t.table = table;
    t.autonomous = autonomous;
    return t;
}

void addCall(CompiledCode& code, RoutineCall call)
{
    // Calls are matched on kind, package and name; a repeat can only turn autonomous on, never
    // off.
    for (RoutineCall& c : code.calls)
        if (c.kind == call.kind && c.package == call.package && c.name == call.name) {
            c.autonomous = c.autonomous || call.autonomous;
            return;
        }
    code.calls.push_back(std::move(call));
}

// One scope of the code: the whole of it, or the body of a sub-procedure or
// sub-function declared in it, whose contexts are numbered apart.
class ScopeReader {
public:
    // newContext is the context number whose fields are the NEW row; mergeSubroutine passes -1 for
    // a sub-routine's body.
    ScopeReader(const std::vector<Line>& lines, std::size_t begin, std::size_t end, int newContext)
        : lines_(lines), begin_(begin), end_(end), newContext_(newContext)
    {
    }

    CompiledCode read()
    {
        // The order matters: every later pass skips sub-routine lines through insideSubroutine,
        // and readLine needs the contexts, targets and autonomous and unclear ranges already
        // found.
        findSubroutines();
        findAutonomous();
        findContexts();
        findTargets();
        for (std::size_t i = begin_; i < end_; ++i) {
            if (insideSubroutine(i))
                continue;
            readLine(i);
        }
        // A table read through a context: SELECT, unless the context only
        // feeds an UPDATE or DELETE that reads no column of it (SET N = 1,
        // DELETE without WHERE), which Firebird lets through without it.
        for (const auto& [context, table] : contexts_)
            if (!writtenContexts_.count(context) || readContexts_.count(context))
                tableEntry(code_, table, false).select = true;
        // Merged after the scope's own lines, because readLine is what fills
        // autonomousSubroutines_ from the calls made inside autonomous blocks.
        for (const auto& [name, body] : subroutines_)
            mergeSubroutine(name, body);
        // Only tables with some right to check are kept.
        code_.tables.erase(std::remove_if(code_.tables.begin(), code_.tables.end(),
                                          [](const TableAccess& t) { return !t.select && !t.writes(); }),
                           code_.tables.end());
        return code_;
    }

private:
    void findSubroutines()
    {
        for (std::size_t i = begin_; i < end_; ++i) {
            if (!lines_[i].is("blr_subproc_decl") && !lines_[i].is("blr_subfunc_decl"))
                continue;
            const std::size_t last = subtreeEnd(lines_, i, end_);
            // The body starts after the declaration line. Jumping to last - 1 leaves nested
            // declarations to the inner scope's own reading.
            subroutines_.emplace_back(nameAfterVerb(lines_[i]), std::make_pair(i + 1, last));
            i = last - 1;
        }
    }

    bool insideSubroutine(std::size_t i) const
    {
        for (const auto& [name, body] : subroutines_)
            if (i >= body.first - 1 && i < body.second)
                return true;
        return false;
    }

    void findAutonomous()
    {
        for (std::size_t i = begin_; i < end_; ++i)
            if (lines_[i].is("blr_auto_trans") && !insideSubroutine(i)) {
                code_.autonomous = true;
                // The range covers the block's subtree, not the blr_auto_trans line itself.
                autonomous_.emplace_back(i + 1, subtreeEnd(lines_, i, end_));
            }
    }

    bool autonomous(std::size_t i) const
    {
        return std::any_of(autonomous_.begin(), autonomous_.end(),
                           [&](const auto& range) { return i >= range.first && i < range.second; });
    }

    // The relations that the scope's statements name, by context number: the
    // last item of blr_relation (name, context) and blr_relation2 (name,
    // alias, context).
    void findContexts()
    {
        for (std::size_t i = begin_; i < end_; ++i) {
            const Line& line = lines_[i];
            if (insideSubroutine(i) || (!line.is("blr_relation") && !line.is("blr_relation2")))
                continue;
            // The printer puts blr_relation2's alias and context on a line
            // of their own below the name.
            std::vector<std::string> items = line.items;
            // The next line joins only when it has no element of its own and stands deeper, which
            // is the continuation line described above.
            if (i + 1 < end_ && lines_[i + 1].verb().empty() && lines_[i + 1].column > line.column)
                items.insert(items.end(), lines_[i + 1].items.begin(), lines_[i + 1].items.end());
            std::size_t at = line.verbAt + 1;
            const std::string name = nameAt(items, at);
            // blr_relation2's alias is read only to step past it to the context number.
            if (line.is("blr_relation2"))
                nameAt(items, at);
            long context = 0;
            // An unreadable relation is left out, so its table gets no SELECT. A later relation
            // with the same context number replaces the earlier one.
            if (name.empty() || at >= items.size() || !number(items[at], context))
                continue;
            contexts_[context] = name;
        }
    }

    // The lines that receive a value: an assignment's second operand, a
    // procedure's outputs (after the second count below EXECUTE PROCEDURE).
    void findTargets()
    {
        for (std::size_t i = begin_; i < end_; ++i) {
            const Line& line = lines_[i];
            if (line.is("blr_assignment")) {
                const std::vector<std::size_t> ops = operands(lines_, i, end_);
                // Without exactly two operands the target cannot be told, so every field in the
                // assignment's subtree is treated as possibly assigned.
                if (ops.size() == 2)
                    targets_.insert(ops[1]);
                else
                    unclear_.emplace_back(i + 1, subtreeEnd(lines_, i, end_));
            } else if (line.is("blr_exec_proc") || line.is("blr_exec_proc2")) {
                const std::vector<std::size_t> ops = operands(lines_, i, end_);
                int counts = 0;
                for (std::size_t op : ops) {
                    // Operand lines without an element are the counts; only the outputs under the
                    // second count receive values, while those under the first do not.
                    if (lines_[op].verb().empty()) {
                        ++counts;
                        if (counts == 2)
                            for (std::size_t output : operands(lines_, op, end_))
                                targets_.insert(output);
                    }
                }
            } else if (line.is("blr_exec_into") || line.is("blr_exec_stmt")) {
                // Where the result of dynamic SQL lands cannot be told, so the whole subtree is
                // unclear.
                unclear_.emplace_back(i + 1, subtreeEnd(lines_, i, end_));
            }
        }
    }

    bool unclear(std::size_t i) const
    {
        return std::any_of(unclear_.begin(), unclear_.end(),
                           [&](const auto& range) { return i >= range.first && i < range.second; });
    }

    void readLine(std::size_t i)
    {
        const Line& line = lines_[i];
        const std::string& verb = line.verb();
        if (verb == "blr_field") {
            std::size_t at = line.verbAt + 1;
            long context = -1;
            // Items after blr_field: a context number, then a name as nameAt reads it. A line
            // where these do not parse is ignored.
            if (at < line.items.size() && number(line.items[at], context)) {
                ++at;
                const std::string field = nameAt(line.items, at);
                const bool target = targets_.count(i) > 0;
                if (context == newContext_ && field == "IMAGE" && (target || unclear(i)))
                    code_.setsNewImage = true;
                // A field that only receives a value is not a read of its context; that is what
                // lets a write-only UPDATE avoid needing SELECT.
                if (!target)
                    readContexts_.insert(context);
            }
        } else if (verb == "blr_fid") {
            // A field by its number: which one, the records would tell; a
            // target in the NEW context may be the picture.
            long context = -1;
            if (line.verbAt + 1 < line.items.size() && number(line.items[line.verbAt + 1], context)) {
                // With no name to go by, any target or unclear field-by-number in NEW sets the
                // flag.
                if (context == newContext_ && (targets_.count(i) || unclear(i)))
                    code_.setsNewImage = true;
                if (!targets_.count(i))
                    readContexts_.insert(context);
            }
        } else if (verb == "blr_store" || verb == "blr_store2" || verb == "blr_store3") {
            const std::vector<std::size_t> ops = operands(lines_, i, end_);
            if (!ops.empty()) {
                const Line& target = lines_[ops.front()];
                std::size_t at = target.verbAt + 1;
                const std::string table = nameAt(target.items, at);
                if (!table.empty()) {
                    tableEntry(code_, table, autonomous(i)).insert = true;
                    long context = 0;
                    if (target.is("blr_relation2"))
                        nameAt(target.items, at);
                    if (at < target.items.size() && number(target.items[at], context))
                        contexts_.erase(context); // its fields are the new row's, not read
                }
            }
        } else if (verb == "blr_modify" || verb == "blr_modify2" || verb == "blr_erase") {
            long context = -1;
            if (line.verbAt + 1 < line.items.size() && number(line.items[line.verbAt + 1], context)) {
                // Recorded even when the context's relation is unknown; the table itself is marked
                // only when the context was found.
                writtenContexts_.insert(context);
                if (const auto it = contexts_.find(context); it != contexts_.end()) {
                    TableAccess& t = tableEntry(code_, it->second, autonomous(i));
                    (verb == "blr_erase" ? t.erase : t.update) = true;
                }
            }
        } else if (verb == "blr_gen_id") {
            const std::vector<std::size_t> ops = operands(lines_, i, end_);
            // GEN_ID with a literal zero increment only reads the generator; any other increment,
            // or one that cannot be read, counts as an advance.
            if (ops.empty() || !zeroLiteral(lines_[ops.front()]))
                addOnce(code_.advances, nameAfterVerb(line));
        } else if (verb == "blr_gen_id2" || verb == "blr_set_generator") {
            addOnce(code_.advances, nameAfterVerb(line));
        } else if (verb == "blr_abort") {
            // For exception kinds the exception's name comes after the kind item, hence the skip
            // of 1; every other kind counts as a re-raise.
            const std::string kind = line.verbAt + 1 < line.items.size() ? line.items[line.verbAt + 1] : "";
            if (kind == "blr_exception" || kind == "blr_exception_msg" || kind == "blr_exception_params")
                addOnce(code_.raises, nameAfterVerb(line, 1));
            else
                code_.reraises = true; // blr_raise: the caught error again
        } else if (verb == "blr_error_handler") {
            // Only handler operands that name an exception are recorded; the other operands are
            // ignored.
            for (std::size_t op : operands(lines_, i, end_))
                if (lines_[op].is("blr_exception"))
                    addOnce(code_.handles, nameAfterVerb(lines_[op]));
        } else if (verb == "blr_exec_proc" || verb == "blr_procedure" || verb == "blr_procedure2") {
            addCall(code_, {RoutineCall::Kind::Procedure, "", nameAfterVerb(line), autonomous(i)});
        } else if (verb == "blr_exec_proc2" || verb == "blr_procedure3" || verb == "blr_procedure4") {
            std::size_t at = line.verbAt + 1;
            // The package name comes first; nameAt moves at past it to the routine's name.
            const std::string package = nameAt(line.items, at);
            addCall(code_, {RoutineCall::Kind::Procedure, package, nameAt(line.items, at), autonomous(i)});
        } else if (verb == "blr_function") {
            addCall(code_, {RoutineCall::Kind::Function, "", nameAfterVerb(line), autonomous(i)});
        } else if (verb == "blr_function2") {
            std::size_t at = line.verbAt + 1;
            const std::string package = nameAt(line.items, at);
            addCall(code_, {RoutineCall::Kind::Function, package, nameAt(line.items, at), autonomous(i)});
        } else if (verb == "blr_exec_subproc" || verb == "blr_subfunc") {
            // A call to a sub-routine adds no entry of its own; only its being called inside an
            // autonomous block is noted, for mergeSubroutine.
            if (autonomous(i))
                autonomousSubroutines_.insert(nameAfterVerb(line));
        } else if (verb == "blr_exec_sql" || verb == "blr_exec_into" || verb == "blr_exec_stmt") {
            code_.dynamicSql = true;
        }
    }

    // What a sub-procedure or sub-function does is the code's own; called
    // inside an autonomous block, its writes commit on their own too.
    void mergeSubroutine(const std::string& name, std::pair<std::size_t, std::size_t> body)
    {
        // Read with newContext -1, so its fields are not matched against this scope's NEW context
        // and cannot set setsNewImage.
        CompiledCode inner = ScopeReader(lines_, body.first, body.second, -1).read();
        const bool autonomous = autonomousSubroutines_.count(name) > 0;
        for (const std::string& s : inner.raises)
            addOnce(code_.raises, s);
        code_.reraises = code_.reraises || inner.reraises;
        for (const std::string& s : inner.handles)
            addOnce(code_.handles, s);
        for (const std::string& s : inner.advances)
            addOnce(code_.advances, s);
        for (const TableAccess& t : inner.tables) {
            // The sub-routine's writes become autonomous when it is called from an autonomous
            // block of this scope; its reads keep their own flag.
            TableAccess& mine = tableEntry(code_, t.table, t.autonomous || (autonomous && t.writes()));
            mine.select = mine.select || t.select;
            mine.insert = mine.insert || t.insert;
            mine.update = mine.update || t.update;
            mine.erase = mine.erase || t.erase;
        }
        for (RoutineCall call : inner.calls) {
            call.autonomous = call.autonomous || autonomous;
            addCall(code_, call);
        }
        code_.autonomous = code_.autonomous || inner.autonomous;
        code_.dynamicSql = code_.dynamicSql || inner.dynamicSql;
    }

    const std::vector<Line>& lines_;
    std::size_t begin_, end_;
    int newContext_;
    CompiledCode code_;
    std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> subroutines_;
    std::vector<std::pair<std::size_t, std::size_t>> autonomous_;
    std::vector<std::pair<std::size_t, std::size_t>> unclear_;
    std::map<long, std::string> contexts_;
    std::set<std::size_t> targets_;
    std::set<long> readContexts_;
    std::set<long> writtenContexts_;
    std::set<std::string> autonomousSubroutines_;
};

} // namespace

// Always in the fixed order SELECT, INSERT, UPDATE, DELETE, with erase giving DELETE.
std::vector<std::string> TableAccess::rightsNeeded() const
{
    std::vector<std::string> rights;
    if (select)
        rights.push_back("SELECT");
    if (insert)
        rights.push_back("INSERT");
    if (update)
        rights.push_back("UPDATE");
    if (erase)
        rights.push_back("DELETE");
    return rights;
}

// The whole printout is read as one scope, and its sub-routines are read as nested scopes within
// it.
CompiledCode readCompiledCode(const std::vector<std::string>& printout, int newContext)
{
    const std::vector<Line> lines = linesOf(printout);
    return ScopeReader(lines, 0, lines.size(), newContext).read();
}

} // namespace dwindle::check
