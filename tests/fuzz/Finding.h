#pragma once
// How a fuzz entry reports a broken check: the check's words on stderr, then
// abort, which libFuzzer and the replay both take as a finding.

#include <cstdio>
#include <cstdlib>

namespace dwindle::test {

[[noreturn]] inline void reportFinding(const char* what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

} // namespace dwindle::test
