/*
 * Turns the restore program's arguments into Options and says where the copy named by --from
 * lives. parseOptions walks the arguments once: a later --settings, --from, --tsv or --jobs
 * replaces an earlier one, while --id and --overwrite collect every value in order. copyLocation
 * splits --from at the colon that ends a server, which isServer checks in the form the settings'
 * SERVER uses; anything else is a path or alias on the live server.
 */
#include "Options.h"

#include "core/Arguments.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace dwindle::restore {

namespace {

// True only for a non-empty run of digits, so "host/" with no port after the slash is refused.
bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A server as the settings' SERVER names one: a host name or address, or an
// IPv6 address in brackets, either with "/port" after it.
bool isServer(const std::string& text)
{
    // Only the first slash splits host from port: "a/b/3051" leaves "b/3051", which is not all
    // digits, so it is no server.
    std::string host = text;
    if (const auto slash = text.find('/'); slash != std::string::npos) {
        if (!allDigits(text.substr(slash + 1)))
            return false;
        host = text.substr(0, slash);
    }
    if (host.empty())
        return false;
    // A bracketed host needs something between the brackets: "[::1]" passes, "[]" does not.
    if (host.front() == '[')
        return host.back() == ']' && host.size() > 2;
    // Outside brackets no bracket may appear, so "::1]" is refused.
    return host.find_first_of("[]") == std::string::npos;
}

} // namespace

Options parseOptions(const std::vector<std::string>& args, const std::string& defaultSettings)
{
    Options options;
    options.settingsFile = defaultSettings;
    // --help and --version do not end the loop: an unknown argument after them still throws.
    for (Arguments a(args); a.next();) {
        const std::string& arg = a.current();
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--apply") {
            options.apply = true;
        } else if (a.is("--settings")) {
            options.settingsFile = a.value("--settings", "a file name");
        } else if (a.is("--from")) {
            options.from = a.value("--from", "a database: a path, an alias or server:path");
        } else if (a.is("--tsv")) {
            options.tsvFile = a.value("--tsv", "a file name, or - for standard output");
        } else if (a.is("--id")) {
            options.ids.push_back(a.value("--id"));
        } else if (a.is("--overwrite")) {
            options.overwrite.push_back(a.value("--overwrite"));
        } else if (a.is("--jobs")) {
            options.jobs = a.jobs();
        } else {
            throw std::invalid_argument("unknown argument \"" + arg + "\"");
        }
    }
    // Help and version need no copy; every other run does.
    if (options.from.empty() && !options.help && !options.version)
        throw std::invalid_argument("--from names the copy of the database from before the run; it is needed");
    return options;
}

std::string usageText(const std::string& defaultSettings)
{
    // The default settings file is spliced into the --settings line of the text.
    return "Usage: dwindle-restore --from DATABASE [--settings FILE] [--id ID]... [--overwrite ID]...\n"
           "                       [--tsv FILE|-] [--jobs N] [--apply]\n"
           "Takes a Dwindle run back: puts the pictures of a copy of the database made\n"
           "before the run back into the database that the settings name, where IMAGES\n"
           "still holds exactly what the run wrote for them. Without --apply it changes\n"
           "nothing and prints the plan.\n"
           "\n"
           "  --from DATABASE  the copy from before the run, read only: a path or an alias\n"
           "                   on the settings' server, or server:path (host/port:path)\n"
           "  --settings FILE  the settings file to read (default " +
           defaultSettings +
           ")\n"
           "  --id ID          only this picture id, as the plan shows it (repeatable)\n"
           "  --overwrite ID   restore this id even where IMAGES holds neither the copy's\n"
           "                   picture nor what the run wrote for it (repeatable; with\n"
           "                   --apply)\n"
           "  --tsv FILE       also write every id's decision as tab-separated values;\n"
           "                   - for standard output (the report then goes to standard error)\n"
           "  --jobs N         re-encode on N threads beside the one that reads, which\n"
           "                   re-encodes too (default: one per core beyond it, at least one)\n"
           "  --apply          write the copy's pictures, in one transaction: each read\n"
           "                   back, and committed only when every one reads back right\n"
           "  --help           show this text\n"
           "  --version        show the program's version\n"
           "\n"
           "Exit status: 0 every picture is as in the copy, or is restored (with --apply)\n"
           "or restorable; 1 some pictures are left alone (changed since the copy, or\n"
           "several rows under their id); 2 nothing was restored: the settings, a\n"
           "connection, the copy's tables, a write or its read-back failed, or the\n"
           "arguments are wrong.\n";
}

DatabaseLocation copyLocation(const std::string& from, const DatabaseLocation& live)
{
    std::size_t colon = std::string::npos;
    // An opening bracket with no closing one leaves no colon found, so the whole text is a path on
    // the live server.
    if (!from.empty() && from.front() == '[') {
        // An IPv6 address holds colons of its own.
        if (const auto close = from.find(']'); close != std::string::npos)
            colon = from.find(':', close);
    } else {
        // In "/var/x:y" the first colon's prefix "/var/x" has a slash followed by non-digits, so
        // isServer refuses it and the whole text is a path.
        colon = from.find(':');
    }
    // A colon at the very end, as in "host:", names no path, so the text falls through to the live
    // server unchanged.
    if (colon != std::string::npos && colon + 1 < from.size() && isServer(from.substr(0, colon)))
        return DatabaseLocation{from.substr(0, colon), from.substr(colon + 1)};
    return DatabaseLocation{live.server, from};
}

} // namespace dwindle::restore
