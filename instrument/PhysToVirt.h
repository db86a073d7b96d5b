#pragma once
// The board's fixed physical-to-virtual mappings.
#include "platform/kernel/Types.h"

// One row: {virtual base, physical base, size in MiB}; a size of 0 ends the table.
struct PhysAddrMapEntry
{
    DWORD dwVirtualBase;
    DWORD dwPhysicalBase;
    DWORD dwSizeMB;
};
extern const PhysAddrMapEntry g_PhysAddrMap[];

// Virtual address of phys through the first row that covers it, ORed with the
// uncached alias bit unless bCached; 0 when no row covers it.
DWORD PhysToVirt(DWORD phys, bool bCached);

// Physical addresses of the board's registers and memory.
namespace board_addr
{
constexpr DWORD kFpgaStatus = 0x08800000;
constexpr DWORD kFpgaControl = 0x09000000;
constexpr DWORD kPeriodCountA = 0x09200000;
constexpr DWORD kPeriodCountB = 0x09800000;
constexpr DWORD kTrigHoldoffA = 0x08A00000;
constexpr DWORD kTrigHoldoffB = 0x09A00000;
constexpr DWORD kBeepLed = 0x04000000;
constexpr DWORD kAuxControl = 0x04000008;
constexpr DWORD kI2cUnit = 0x40300000;
constexpr DWORD kOsTimer = 0x40A00000;
constexpr DWORD kPwm0 = 0x40B00000;
constexpr DWORD kPwm1 = 0x40C00000;
constexpr DWORD kInterruptController = 0x40D00000;
constexpr DWORD kGpio = 0x40E00000;
constexpr DWORD kClockManager = 0x41300000;
constexpr DWORD kAcquisitionPages = 0xA1FFC000;
} // namespace board_addr
