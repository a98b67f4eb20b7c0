#pragma once
// The process's peak resident set, as the kernel counts it (VmHWM), for the
// benchmarks' memory figures.

#include <cstdlib>
#include <fstream>
#include <string>

namespace dwindle::bench {

// VmHWM in KiB, or 0 when the system does not tell.
inline long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Starts the peak afresh from the current resident set.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace dwindle::bench
