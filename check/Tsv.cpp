/*
 * Writes a listing plan as tab-separated lines: the header first, then one line per planned row,
 * with its text fields escaped.
 */
#include "Tsv.h"

namespace dwindle::check {

void writeTsv(std::ostream& out, const ListingPlan& plan)
{
    out << kTsvHeader << '\n';
    for (const PlannedRow& r : plan.rows) {
        out << r.row << '\t' << tsvEscape(r.imageId.text()) << '\t' << tsvEscape(r.lastName) << '\t'
            << tsvEscape(r.firstName) << '\t' << tsvEscape(r.type) << '\t' << rowActionName(r.action) << '\t';
        if (r.read)
            out << r.facts.storedBytes;
        // The tab follows even where no size was written, so each line keeps all nine fields.
        out << '\t';
        if (r.reencoded)
            out << r.facts.shrunkBytes;
        // A stopping row's failure box text, a kept row's reason.
        out << '\t' << tsvEscape(r.action == RowAction::Keep ? keepReasonName(r.reason) : r.message) << '\n';
    }
}

} // namespace dwindle::check
