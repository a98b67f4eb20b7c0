// libFuzzer's entry (fuzz_settings), and the replay's (settings_fuzz_replay).
#include "SettingsFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    dwindle::test::runSettingsOnce(data, size);
    return 0;
}
