// libFuzzer's entry (dwindle-fuzz-jpeg), and the replay's (dwindle-fuzz-replay-jpeg).
#include "JpegFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dwindle::test::runJpegOnce(data, size);
    return 0;
}
