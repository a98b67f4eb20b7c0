// libFuzzer's entry (dwindle-fuzz-text), and the replay's (dwindle-fuzz-replay-text).
#include "TextFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dwindle::test::runTextOnce(data, size);
    return 0;
}
