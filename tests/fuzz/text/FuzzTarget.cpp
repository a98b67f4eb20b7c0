// libFuzzer's entry (fuzz_text), and the replay's (text_fuzz_replay).
#include "TextFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dwindle::test::runTextOnce(data, size);
    return 0;
}
