#pragma once
// The input parameters of a statement (TIBQuery, IBQuery.h).

#include "ExactValue.h"
#include "core/Stream.h"

#include <cstdint>
#include <string>
#include <utility>

namespace dwindle {

// An input parameter of a statement: its value is kept here and bound at
// every marker of its name when the statement executes.
class TParam {
public:
    enum class Kind { Null, Integer, Text, Blob, Exact };

    explicit TParam(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const noexcept { return name_; }
    void SetAsInteger(std::int32_t value);
    // The stream's whole content from its first byte becomes the value; the
    // stream is left at its end.
    void LoadFromStream(TStream& stream);
    void SetAsString(const std::string& value);
    // The value bound as it was read, of its own type (ExactValue.h).
    void SetAsExactValue(const ExactValue& value);
    // The value becomes NULL.
    void Clear();

    Kind kind() const noexcept { return kind_; }
    std::int32_t integer() const noexcept { return integer_; }
    const SharedBytes& bytes() const noexcept { return bytes_; } // blob content or text
    const ExactValue& exact() const noexcept { return exact_; }

private:
    std::string name_;
    Kind kind_ = Kind::Null;
    std::int32_t integer_ = 0;
    SharedBytes bytes_; // a memory stream's content is shared, not copied
    ExactValue exact_;
};

} // namespace dwindle
