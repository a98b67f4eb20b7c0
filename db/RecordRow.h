#pragma once
// A row of the answer to a fixed question that a caller asks the database
// beside the run (PictureStore::readRecords): the server's records of its
// tables, rights and triggers, which dwindle-check weighs. Columns are found
// by name, without regard to case.

#include "ExactValue.h"
#include "core/Stream.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dwindle {

class TIBQuery;

class RecordRow {
public:
    // Does not take ownership: the row is the query's current one.
    explicit RecordRow(TIBQuery& query) noexcept : query_(query) {}

    bool isNull(const std::string& column) const;
    // As stored, without trimming; "" for NULL.
    std::string text(const std::string& column) const;
    // 0 for NULL.
    std::int32_t integer(const std::string& column) const;
    // Text for a person to read, as UTF-8 (TField::AsUtf8String); "" for NULL.
    std::string utf8(const std::string& column) const;
    // A blob's bytes (a text blob's text, as stored); "" for NULL.
    std::string blob(const std::string& column) const;
    // The same, shared rather than copied (a picture); none for NULL.
    SharedBytes picture(const std::string& column) const;
    ExactValue exact(const std::string& column) const;

private:
    TIBQuery& query_;
};

// A question's parameters, by name, each bound as it is (a text as
// ExactValue::varchar).
using RecordParams = std::vector<std::pair<std::string, ExactValue>>;

} // namespace dwindle
