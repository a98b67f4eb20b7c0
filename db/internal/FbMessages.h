#pragma once
// The texts of the status codes that later Firebird servers send and that an
// older client library cannot render: Firebird 4's and 5's, for the Firebird 3
// client that desks may carry (db/FbMessages.cpp, made by
// scripts/firebird-messages.sh).

#include <ibase.h>

namespace dwindle {

// The text of the code as Firebird's own message list writes it, @1..@9 for
// its arguments and @@ for an @; nullptr for a code not in the table.
const char* laterFirebirdMessage(ISC_STATUS code);

} // namespace dwindle
