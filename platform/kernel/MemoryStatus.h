#pragma once
// The system's memory status, in the shape the device reports it.
#include <cstdint>

struct MEMORYSTATUS
{
    std::uint32_t dwMemoryLoad = 0;      // percent of physical memory in use
    std::uint64_t dwTotalPhys = 0;       // bytes
    std::uint64_t dwAvailPhys = 0;       // bytes
    std::uint64_t dwTotalVirtual = 0;    // bytes of the process's address space
    std::uint64_t dwAvailVirtual = 0;    // bytes of it not in use
};

void GlobalMemoryStatus(MEMORYSTATUS* status);
