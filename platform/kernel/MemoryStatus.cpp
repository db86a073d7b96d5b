#include "platform/kernel/MemoryStatus.h"

#include <fstream>
#include <string>
#include <sys/resource.h>

namespace
{
// A "Key:   123 kB" line of a /proc file, in bytes; 0 when absent.
std::uint64_t ProcValue(const char* file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
            return std::stoull(line.substr(key.size() + 1)) * 1024;
    return 0;
}
} // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status) return;
    *status = {};
    status->dwTotalPhys = ProcValue("/proc/meminfo", "MemTotal");
    status->dwAvailPhys = ProcValue("/proc/meminfo", "MemAvailable");
    if (status->dwTotalPhys)
        status->dwMemoryLoad = static_cast<std::uint32_t>(
            100 - status->dwAvailPhys * 100 / status->dwTotalPhys);
    // The process's address space: its limit when one is set, else the user half of a
    // 48-bit space.
    rlimit lim{};
    std::uint64_t total = 0x800000000000ull;
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) total = lim.rlim_cur;
    std::uint64_t used = ProcValue("/proc/self/status", "VmSize");
    status->dwTotalVirtual = total;
    status->dwAvailVirtual = used < total ? total - used : 0;
}
