#include "BlrText.h"

#include "core/Exceptions.h"
#include "db/internal/FbClient.h"

namespace dwindle {

namespace {

void collectLine(void* lines, ISC_SHORT /*offset*/, const char* line)
{
    static_cast<std::vector<std::string>*>(lines)->emplace_back(line ? line : "");
}

} // namespace

std::optional<std::vector<std::string>> printBlr(const std::string& clientLibrary, const std::string& blr)
{
    // Not in the table of entry points that every component resolves: a
    // library without it still connects, and only this reading is lost.
    const FbClient& client = loadFbClient(clientLibrary);
    decltype(&fb_print_blr) print = nullptr;
    try {
        print = resolveFbEntry<decltype(&fb_print_blr)>(client, "fb_print_blr");
    } catch (const EOSError&) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    const int result = print(reinterpret_cast<const ISC_UCHAR*>(blr.data()), static_cast<ISC_ULONG>(blr.size()),
                             collectLine, &lines, 0);
    if (result != 0 || lines.empty())
        return std::nullopt;
    return lines;
}

} // namespace dwindle
