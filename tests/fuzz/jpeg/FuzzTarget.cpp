// libFuzzer's entry (fuzz_jpeg), and the replay's (jpeg_fuzz_replay).
#include "JpegFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dwindle::test::runJpegOnce(data, size);
    return 0;
}
