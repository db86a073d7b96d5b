// CDataManager: the three spare processor pins that the pin-toggle diagnostic drives.
#include "datamap/DataManager.h"

#include "instrument/PhysToVirt.h"
#include "platform/mmio/Mmio.h"

#include <atomic>

namespace
{
// Register offsets in the GPIO block.
constexpr DWORD kGPDR0 = 0x0C;
constexpr DWORD kGPDR1 = 0x10;
constexpr DWORD kGPDR2 = 0x14;
constexpr DWORD kGAFR0_U = 0x58;
constexpr DWORD kGAFR1_L = 0x5C;
constexpr DWORD kGAFR2_U = 0x68;

// One read-modify-write: clear, then set.
struct SGpioStep
{
    DWORD offset;
    DWORD clear;
    DWORD set;
};

// GPIO16, GPIO80 and GPIO33: alternate function 0, then output.
// clang-format off
constexpr SGpioStep kSteps[] = {
    {kGAFR0_U, 0x3u, 0},       // GPIO16
    {kGPDR0, 0, 1u << 16},     // GPIO16
    {kGAFR2_U, 0x3u, 0},       // GPIO80
    {kGPDR2, 0, 1u << 16},     // GPIO80
    {kGAFR1_L, 0x3u << 2, 0},  // GPIO33
    {kGPDR1, 0, 1u << 1},      // GPIO33
};
// clang-format on

// Mapped once for the process.
std::atomic<DWORD> g_gpioBase{0};
} // namespace

void CDataManager::InitGPIO()
{
    DWORD base = g_gpioBase.load();
    if (base == 0)
    {
        base = PhysToVirt(board_addr::kGpio, false);
        g_gpioBase.store(base);
    }
    for (const SGpioStep& step : kSteps)
    {
        const DWORD va = base + step.offset;
        WRITE_REGISTER_ULONG(va, (READ_REGISTER_ULONG(va) & ~step.clear) | step.set);
    }
}
