/*
 * Splits SQL and PSQL text into tokens, each with its parenthesis depth, and searches those
 * tokens. For a trigger it finds whether NEW.IMAGE is set and which exceptions are raised or
 * handled. For a view it finds what blocks an update. Comments and literals are dropped before any
 * search, so words inside them never match. Names are upper-cased, so every search compares
 * against upper-case words.
 */
#include "SqlText.h"

#include <algorithm>
#include <cctype>

namespace dwindle::check {

namespace {

bool nameCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as name characters, so letters in multibyte text stay inside one
    // name; $ allows names such as RDB$RELATIONS.
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

bool is(const std::vector<SqlToken>& tokens, std::size_t i, const char* text)
{
    // The bounds check makes any look-ahead past the end simply false.
    return i < tokens.size() && tokens[i].text == text;
}

// How many tokens at i spell NEW.IMAGE, with or without the ":" that PSQL
// allows before a variable; 0 when they do not.
std::size_t newImageAt(const std::vector<SqlToken>& tokens, std::size_t i)
{
    // The tokens ":", "NEW", ".", "IMAGE" at i give 4, and without the colon they give 3.
    std::size_t j = is(tokens, i, ":") ? i + 1 : i;
    if (is(tokens, j, "NEW") && is(tokens, j + 1, ".") && is(tokens, j + 2, "IMAGE"))
        return j + 3 - i;
    return 0;
}

// Where a statement can begin: the source's start, or after one of these.
bool statementStart(const std::vector<SqlToken>& tokens, std::size_t i)
{
    if (i == 0)
        return true;
    const std::string& before = tokens[i - 1].text;
    // For example, in "AS BEGIN new.IMAGE = x;" the NEW token follows BEGIN, so it starts a
    // statement.
    return before == ";" || before == "BEGIN" || before == "THEN" || before == "ELSE" || before == "DO" ||
           before == "AS";
}

void addOnce(std::vector<std::string>& list, const std::string& name)
{
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

} // namespace

std::vector<SqlToken> sqlTokens(std::string_view text)
{
    std::vector<SqlToken> tokens;
    // Depth never drops below zero, even on an unmatched ")".
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            const auto end = text.find('\n', i);
            // A line comment runs to its newline, or to the text's end when there is none.
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            // An unclosed block comment swallows the rest of the text.
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (c == '\'') {
            // A literal; '' inside it is a quote of its text.
            ++i;
            // For example, 'it''s' is skipped as one literal; an unclosed literal runs to the end.
            while (i < text.size()) {
                if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'')
                    i += 2;
                else if (text[i++] == '\'')
                    break;
            }
            tokens.push_back({"'", depth});
        } else if (c == '"') {
            std::string name;
            ++i;
            while (i < text.size()) {
                // A doubled quote inside a quoted name stands for one quote; the name keeps its
                // case.
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    name += '"';
                    i += 2;
                } else if (text[i] == '"') {
                    ++i;
                    break;
                } else {
                    name += text[i++];
                }
            }
            tokens.push_back({name, depth});
        } else if (nameCharacter(c)) {
            std::string word;
            while (i < text.size() && nameCharacter(text[i]))
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
            tokens.push_back({word, depth});
        } else {
            // Depth is lowered before the push, so a ")" carries the same depth as its "(".
            if (c == ')')
                depth = std::max(0, depth - 1);
            tokens.push_back({std::string(1, c), depth});
            if (c == '(')
                ++depth;
            ++i;
        }
    }
    return tokens;
}

TriggerSourceFacts readTriggerSource(std::string_view source)
{
    const std::vector<SqlToken> tokens = sqlTokens(source);
    TriggerSourceFacts facts;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& word = tokens[i].text;
        // new.IMAGE = ... as a statement (elsewhere "=" compares).
        if (statementStart(tokens, i)) {
            const std::size_t n = newImageAt(tokens, i);
            // "BEGIN new.IMAGE = x" gives n = 3 and "=" at i + 3. "IF (new.IMAGE = x)" is not at a
            // statement's start, so there the "=" compares and sets nothing.
            if (n > 0 && is(tokens, i + n, "="))
                facts.setsImage = true;
        }
        // SELECT ... INTO new.IMAGE, EXECUTE PROCEDURE ... RETURNING_VALUES
        // new.IMAGE, FETCH ... INTO: the targets up to the statement's end.
        // INSERT INTO and MERGE INTO name a table, and what follows them
        // (VALUES (octet_length(new.IMAGE))) is read, not set.
        const bool intoTable = i > 0 && (tokens[i - 1].text == "INSERT" || tokens[i - 1].text == "MERGE");
        // Every token up to the next ";" is searched, so NEW.IMAGE anywhere in an INTO or
        // RETURNING_VALUES list counts.
        if ((word == "INTO" && !intoTable) || word == "RETURNING_VALUES") {
            for (std::size_t j = i + 1; j < tokens.size() && tokens[j].text != ";"; ++j)
                if (newImageAt(tokens, j) > 0)
                    facts.setsImage = true;
        }
        if (word == "EXCEPTION") {
            // A handler follows WHEN, or a comma as in "WHEN EXCEPTION A, EXCEPTION B". Named
            // means that the next token is neither ";" nor a literal. So "EXCEPTION E_BAD;" raises
            // E_BAD, while "EXCEPTION;" outside a handler sets reraises. An unnamed EXCEPTION
            // inside a handler records nothing.
            const bool handler = i > 0 && (tokens[i - 1].text == "WHEN" || tokens[i - 1].text == ",");
            const bool named = i + 1 < tokens.size() && tokens[i + 1].text != ";" && tokens[i + 1].text != "'";
            if (handler && named)
                addOnce(facts.handles, tokens[i + 1].text);
            else if (!handler && named)
                addOnce(facts.raises, tokens[i + 1].text);
            else if (!handler)
                facts.reraises = true;
        }
    }
    return facts;
}

std::vector<std::string> viewSelectBlocksUpdate(std::string_view select)
{
    // An aggregate counts only when "(" follows it and no "." comes before it, which leaves out a
    // qualified name.
    static const char* const aggregates[] = {"COUNT", "SUM", "AVG", "MIN", "MAX", "LIST"};
    const std::vector<SqlToken> tokens = sqlTokens(select);
    std::vector<std::string> found;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Tokens inside parentheses, such as subqueries and function arguments, are skipped.
        if (tokens[i].depth != 0)
            continue;
        const std::string& word = tokens[i].text;
        // DISTINCT counts only right after SELECT; elsewhere at depth 0 it is ignored.
        if (word == "DISTINCT" && i > 0 && tokens[i - 1].text == "SELECT")
            addOnce(found, "DISTINCT");
        else if (word == "GROUP" && is(tokens, i + 1, "BY"))
            addOnce(found, "GROUP BY");
        else if (word == "HAVING" || word == "UNION")
            addOnce(found, word);
        else if (std::find(std::begin(aggregates), std::end(aggregates), word) != std::end(aggregates) &&
                 is(tokens, i + 1, "(") && !(i > 0 && tokens[i - 1].text == "."))
            addOnce(found, "an aggregate (" + word + ")");
    }
    // Each finding appears once, in the order first seen.
    return found;
}

} // namespace dwindle::check
