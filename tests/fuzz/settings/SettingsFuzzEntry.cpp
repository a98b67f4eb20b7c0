#include "SettingsFuzzEntry.h"

#include "db/IniFile.h"
#include "tests/fuzz/Finding.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace dwindle::test {
namespace {

// The settings file of every run: a file in memory, opened by its /proc name
// as the reader opens any file, rewritten for each input. Nothing is written
// to disk, and nothing is left behind when a run ends in a crash.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("paxtor.ini", 0))
    {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::exit(2);
        }
        name_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void hold(const std::uint8_t* data, std::size_t size)
    {
        if (ftruncate(fd_, 0) != 0 || (size > 0 && pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))) {
            std::perror("writing the settings file");
            std::exit(2);
        }
    }
    const std::string& path() const noexcept { return name_; }

private:
    int fd_;
    std::string name_;
};

// A default that no file can give: every value read comes from one line, and
// no line holds a line break.
const std::string kMissing = "\n(missing)\n";

bool withinOneLine(std::string_view file, std::string_view value)
{
    for (;;) {
        const std::size_t end = file.find('\n');
        if (file.substr(0, end).find(value) != std::string_view::npos)
            return true;
        if (end == std::string_view::npos)
            return false;
        file.remove_prefix(end + 1);
    }
}

std::string readValue(const TIniFile& ini, const char* section, const char* key)
{
    try {
        return ini.ReadString(section, key, kMissing);
    } catch (...) {
        reportFinding("reading a value raised");
    }
}

} // namespace

void runSettingsOnce(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    file.hold(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TIniFile ini(file.path());

    struct Name {
        const char* section;
        const char* key;
        const char* otherCase;
    };
    for (const Name& name : {Name{"PAXTOR", "SERVER", "server"}, Name{"PAXTOR", "PATH", "Path"}}) {
        const std::string value = readValue(ini, name.section, name.key);
        if (readValue(ini, "paxtor", name.otherCase) != value)
            reportFinding("names asked for in another letter case read another value");
        if (value == kMissing)
            continue;
        if (value.size() > 2047)
            reportFinding("a value longer than 2047 characters");
        if (!withinOneLine(bytes, value))
            reportFinding("a value that is not within one line of the file");
    }
}

} // namespace dwindle::test
