#pragma once
// The run over the copy from before the run: the runner (run/Runner.h) on the
// copy's listing, as Run went over the database then, with a sink that hands
// each row's outcome, and each write's re-encoding, to the judge (Judge.h).
// Nothing is written: the sink's write compares.

#include <functional>

namespace dwindle {
class RowSource;
}

namespace dwindle::restore {

class Judge;

// Rows done of the listing's count, on the calling thread.
using RunProgress = std::function<void(int done, int count)>;

// The whole listing of source, its pictures re-encoded on `workers` threads
// beside the calling one. A row that stops the run (a picture that does not
// decode) is one that the run left as it was, and the run goes on after it.
// A failure of the listing, of reading a picture, or of the judge's reads
// leaves the call.
void runOverCopy(RowSource& source, Judge& judge, int workers, const RunProgress& progress);

} // namespace dwindle::restore
