#pragma once
// The plan as tab-separated values: a header line, then one line per listing
// row in the run's order. A tab, a line break, a carriage return or a
// backslash inside a value is written as \t, \n, \r or \\, so that every row
// stays one line of nine fields.

#include "ListingPlan.h"
#include "core/Text.h"

#include <ostream>

namespace dwindle::check {

inline constexpr const char* kTsvHeader =
    "row\timageid\tlastname\tfirstname\ttype\taction\tstored_bytes\tshrunk_bytes\tmessage";

// The header and every row. stored_bytes is empty where Run does not read the
// picture (a row passed over), shrunk_bytes where nothing was re-encoded.
// message holds a stopping row's failure box text and a kept row's reason,
// as run/RowRules.h's table of reasons words it.
void writeTsv(std::ostream& out, const ListingPlan& plan);

} // namespace dwindle::check
