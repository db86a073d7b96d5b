/*
 * Translates a physical address to a virtual one by searching a fixed table from the top; the
 * first row that covers the address wins and the zero-size row ends the search.
 */
#include "instrument/PhysToVirt.h"

const PhysAddrMapEntry g_PhysAddrMap[] = {
    {0x80000000, 0xA0000000, 32}, // SDRAM; its last 16 KiB is the acquisition buffer
    {0x84000000, 0x5C000000, 1},  {0x84100000, 0x58000000, 1},
    {0x84200000, 0x4C000000, 1},  {0x84300000, 0x48000000, 1},
    {0x84400000, 0x44000000, 1},  {0x84500000, 0x40000000, 32}, // processor peripherals
    {0x86500000, 0x08000000, 32},                               // FPGA registers
    {0x88500000, 0x04000000, 1},                                // beeper/LED and auxiliary control
    {0x88600000, 0x00000000, 32},                               // NOR flash
    {0x8A600000, 0x02000000, 32}, {0x00000000, 0x00000000, 0},
};

DWORD PhysToVirt(DWORD phys, bool bCached)
{
    for (const PhysAddrMapEntry* e = g_PhysAddrMap; e->dwSizeMB != 0; ++e)
    {
        const DWORD last = e->dwPhysicalBase + e->dwSizeMB * 0x100000u - 1;
        if (phys >= e->dwPhysicalBase && phys <= last)
        {
            // kPwm1, 0x40C00000, lies 0xC00000 into the row at 0x40000000, so va is 0x85100000 and
            // its uncached alias 0xA5100000.
            const DWORD va = e->dwVirtualBase + (phys - e->dwPhysicalBase);
            return bCached ? va : (va | 0x20000000u);
        }
    }
    return 0;
}
