#pragma once
// The arguments of the terminal programs (dwindle-check, dwindle-restore),
// read one at a time: an option with a value takes it after "=" or as the
// next argument. A wrong argument raises std::invalid_argument with the text
// to show.

#include <cstddef>
#include <string>
#include <vector>

namespace dwindle {

class Arguments {
public:
    // Does not take ownership: args must outlive the reader.
    explicit Arguments(const std::vector<std::string>& args) : args_(args) {}

    // Moves to the next argument; false after the last.
    bool next() { return ++at_ < args_.size(); }
    const std::string& current() const { return args_[at_]; }
    // The current argument is the option, alone or with "=" and a value.
    bool is(const std::string& option) const;
    // The option's value: after its "=", or the next argument (taken).
    // Nothing after the option: "option ... needs a value". empty: what the
    // value names when an empty one is refused ("a file name").
    std::string value(const std::string& option, const char* empty = nullptr);
    // The value of --jobs: a number of threads from 1 to 256.
    int jobs();

private:
    const std::vector<std::string>& args_;
    std::size_t at_ = static_cast<std::size_t>(-1);
};

} // namespace dwindle
