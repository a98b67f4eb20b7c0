// libFuzzer's entry (dwindle-fuzz-settings), and the replay's (dwindle-fuzz-replay-settings).
#include "SettingsFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dwindle::test::runSettingsOnce(data, size);
    return 0;
}
