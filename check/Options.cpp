/*
 * Turns the check's command line into Options and builds its help text. parseOptions walks the
 * arguments once. It sets a flag for each switch and reads values through Arguments for the
 * options that take one. It then rejects combinations that cannot go together. usageText assembles
 * the fixed help around the default settings path and appends the keep reasons from RowRules.
 */
#include "Options.h"

#include "core/Arguments.h"

#include "run/RowRules.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dwindle::check {

Options parseOptions(const std::vector<std::string>& args, const std::string& defaultSettings)
{
    Options options;
    // Set before the loop so that --settings overrides it. Given twice, the last --settings wins,
    // as with --tsv and --jobs.
    options.settingsFile = defaultSettings;
    for (Arguments a(args); a.next();) {
        const std::string& arg = a.current();
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--estimate") {
            options.estimate = true;
        } else if (arg == "--try-write") {
            options.tryWrite = true;
        } else if (arg == "--rehearse") {
            options.rehearse = true;
        } else if (arg == "--leave-traces") {
            options.leaveTraces = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (a.is("--settings")) {
            options.settingsFile = a.value("--settings", "a file name");
        } else if (a.is("--tsv")) {
            options.tsvFile = a.value("--tsv", "a file name, or - for standard output");
        } else if (a.is("--jobs")) {
            // Arguments parses the count. The field's default of 0 stands for one thread per core.
            options.jobs = a.jobs();
        } else {
            // Anything unmatched ends parsing with this exception, including a bare word with no
            // leading dashes. Flags given twice are simply set again.
            throw std::invalid_argument("unknown argument \"" + arg + "\"");
        }
    }
    // These checks come after the loop, so the order of the arguments does not matter. --try-write
    // with --rehearse is refused, since the rehearsal already makes the first write.
    if (options.tryWrite && options.rehearse)
        throw std::invalid_argument("--try-write and --rehearse go alone: the rehearsal makes every write");
    // --leave-traces alone would have nothing to act on, so it is refused rather than ignored.
    if (options.leaveTraces && !options.tryWrite && !options.rehearse)
        throw std::invalid_argument("--leave-traces goes with --try-write or --rehearse: without them nothing is "
                                    "written");
    return options;
}

namespace {

// Why Run keeps a picture, as the plan's report and table of values name it,
// in the order in which Run weighs them.
std::string keepReasonsText()
{
    // Lists the reasons in the order keepReasons returns them, which is the order Run weighs them.
    std::string text = "\nWhy Run keeps a picture that it re-encodes (the first that holds):\n";
    // Pads each word to column 18. The spaces come to 18 minus its length, with the length capped
    // at 17, so there is always at least one space. A word of 9 letters gets 9 spaces; one of 20
    // letters gets 1.
    for (const KeepReasonRow& row : keepReasons())
        text += "  " + std::string(row.word) + std::string(18 - std::min<std::size_t>(17, std::strlen(row.word)), ' ') +
                row.meaning + "\n";
    return text;
}

} // namespace

std::string usageText(const std::string& defaultSettings)
{
    // The exit statuses here are text only. This function enforces none of them. The keep reasons
    // are appended after the exit status part.
    return "Usage: dwindle-check [--settings FILE] [--tsv FILE|-] [--jobs N]\n"
           "                     [--try-write | --rehearse] [--leave-traces]\n"
           "       dwindle-check [--settings FILE] --estimate\n"
           "Tells what Dwindle's Run would do to the database that the settings name,\n"
           "without changing anything: one read-only transaction that locks nothing.\n"
           "\n"
           "  --settings FILE  the settings file to read (default " +
           defaultSettings +
           ")\n"
           "  --tsv FILE       also write every row's plan as tab-separated values;\n"
           "                   - for standard output (the report then goes to standard error)\n"
           "  --jobs N         decode on N threads beside the one that reads, which\n"
           "                   decodes too (default: one per core beyond it, at least one)\n"
           "  --try-write      also write Run's first picture, triggers and all, in a\n"
           "                   transaction of its own that waits on no lock, then roll it\n"
           "                   back: the row is held for that moment\n"
           "  --rehearse       instead of planning without writing, run the whole run in a\n"
           "                   transaction of its own that waits on no lock: every write\n"
           "                   made and read back, triggers and all, then rolled back. It\n"
           "                   takes the run's time, holds the rows it writes until it\n"
           "                   ends, and leaves the space that the rolled-back pictures\n"
           "                   took in the database file, which a sweep does not give\n"
           "                   back (a backup and restore does)\n"
           "                   Where a trigger of IMAGES leaves what a rollback does not\n"
           "                   undo (a sequence it advances, rows it writes in an\n"
           "                   autonomous transaction or into an external table, what an\n"
           "                   external routine or EXECUTE STATEMENT does), neither writes:\n"
           "                   the report names the trigger and the exit status is 1\n"
           "  --leave-traces   with --try-write or --rehearse: write all the same, and\n"
           "                   count what was left (each sequence's value, each such\n"
           "                   table's rows, before and after, where the user may read them)\n"
           "  --estimate       instead of the report, one line of numbers: the run's\n"
           "                   expected seconds, the round trip, the decoding time as the\n"
           "                   run spends it, the rows read and written, the round trips;\n"
           "                   then the parts of the expected time (man dwindle-check)\n"
           "  --help           show this text\n"
           "  --version        show the program's version\n"
           "\n"
           "Exit status: 0 the run would go to the end and the rights are enough;\n"
           "1 the run would stop (a picture, a right, a trigger) or a right is missing,\n"
           "or --try-write or --rehearse did not write, as a trigger would leave traces;\n"
           "2 the settings are unreadable or incomplete, the database cannot be reached\n"
           "or lacks the tables Run reads, or the arguments are wrong.\n" +
           keepReasonsText();
}

} // namespace dwindle::check
