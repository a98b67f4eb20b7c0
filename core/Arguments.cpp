/*
 * Reads options one at a time. is tests the current argument, and value takes the option's value
 * from that argument or consumes the next one.
 */
#include "Arguments.h"

#include <stdexcept>

namespace dwindle {

bool Arguments::is(const std::string& option) const
{
    const std::string& arg = current();
    // rfind at position 0 is a prefix test: "--jobs=4" matches "--jobs", but "--jobsx" does not.
    return arg == option || arg.rfind(option + "=", 0) == 0;
}

std::string Arguments::value(const std::string& option, const char* empty)
{
    std::string value;
    const std::string prefix = option + "=";
    if (current().rfind(prefix, 0) == 0)
        value = current().substr(prefix.size());
    else if (at_ + 1 >= args_.size())
        throw std::invalid_argument("option " + option + " needs a value");
    else
        value = args_[++at_];
    if (empty && value.empty())
        throw std::invalid_argument("option " + option + " needs " + empty);
    return value;
}

int Arguments::jobs()
{
    const std::string text = value("--jobs");
    std::size_t used = 0;
    int jobs = 0;
    try {
        jobs = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // used must cover the whole text: "4x" parses as 4 yet is refused, and a stoi failure sets
    // used to 0 so that it fails here.
    if (used != text.size() || jobs < 1 || jobs > 256)
        throw std::invalid_argument("option --jobs needs a number from 1 to 256, not \"" + text + "\"");
    return jobs;
}

} // namespace dwindle
