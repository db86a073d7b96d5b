/*
 * Routes each access in two steps: Translate turns the virtual address into a physical one, and
 * Decode finds the device whose region covers it. The constructor builds the region table over the
 * board's own members, so its pointers live as long as the board. Of the two main locks, m_lock
 * guards the light and the fill hook, while m_fillLock keeps bench changes apart from the filling
 * of the pages.
 */
#include "board/Board.h"

namespace board
{
namespace
{
// The board's fixed virtual windows {virtual base, physical base, MiB}; the uncached
// alias of each sits 0x20000000 higher.
struct Window
{
    std::uint32_t virt;
    std::uint32_t phys;
    std::uint32_t mib;
};
constexpr Window kWindows[] = {
    {0x80000000, 0xA0000000, 32}, {0x84000000, 0x5C000000, 1},  {0x84100000, 0x58000000, 1},
    {0x84200000, 0x4C000000, 1},  {0x84300000, 0x48000000, 1},  {0x84400000, 0x44000000, 1},
    {0x84500000, 0x40000000, 32}, {0x86500000, 0x08000000, 32}, {0x88500000, 0x04000000, 1},
    {0x88600000, 0x00000000, 32}, {0x8A600000, 0x02000000, 32},
};
constexpr std::uint32_t kUncached = 0x20000000;
constexpr std::uint32_t kNorSize = 32u << 20;
} // namespace

Board::Board(const BoardConfig& config, std::string dataFolder)
    : m_config(config), m_i2c(
                            [this]() -> I2cBus*
                            {
                                // Read again on each call, so a new selection takes effect at the
                                // next lookup. Values from 2 up select no bus.
                                const unsigned sel = m_fpga.I2cBusSelect();
                                return sel < 2 ? &m_bus[sel] : nullptr;
                            })
{
    m_fpga.SetVersion(config.fpgaVersion);
    for (int ch = 0; ch < 2; ++ch)
    {
        m_light[ch] = config.channels[ch].light;
        if (ch >= config.analogBoards) continue;
        std::string path;
        if (!dataFolder.empty())
            path = dataFolder + "/board/analog" + std::to_string(ch) + ".eeprom";
        m_analog[ch] = std::make_unique<AnalogBoard>(m_bus[ch], path);
        m_analog[ch]->SetAttenuator(config.channels[ch].attenuator);
        if (config.channels[ch].head)
            // A blank image until the head-image builder turns the description into one.
            PlugHead(ch, std::vector<std::uint8_t>(HeadEeprom::kSize, 0xFF));
    }
    m_bus[0].Attach(kKeypadLights, &m_keypad);

    m_regions = {
        {Fpga::kStatus, 4, &m_fpga},
        {Fpga::kControl, 4, &m_fpga},
        {Fpga::kPeriodA, 4, &m_fpga},
        {Fpga::kPeriodB, 4, &m_fpga},
        {Fpga::kHoldoffA, 4, &m_fpga},
        {Fpga::kHoldoffB, 4, &m_fpga},
        {Fpga::kBeepLed, 4, &m_fpga},
        {Fpga::kAux, 4, &m_fpga},
        {I2cUnit::kBase, 0x24, &m_i2c},
        {OsTimer::kBase, 0x20, &m_osTimer},
        {Pwm::kBase0, 0x0C, &m_pwm0},
        {Pwm::kBase1, 0x0C, &m_pwm1},
        {InterruptController::kBase, 0x40, &m_intc},
        {Gpio::kBase, 0x200, &m_gpio},
        {ClockManager::kBase, 0x10, &m_clocks},
        {AcquisitionPages::kBase, AcquisitionPages::kPages * AcquisitionPages::kPageBytes,
         &m_pages},
    };
}

Board::~Board()
{
    // platform/mmio must stop pointing here before the members go. The keypad driver leaves the
    // bus as well, because m_keypad is declared after m_bus and is destroyed first.
    Detach();
    m_bus[0].Detach(&m_keypad);
}

void Board::Attach()
{
    platform::mmio::Attach(this);
    m_attached = true;
}

void Board::Detach()
{
    // Another board may have been attached since; its registration is left alone.
    if (m_attached && platform::mmio::Attached() == this) platform::mmio::Attach(nullptr);
    m_attached = false;
}

bool Board::Translate(std::uint32_t va, std::uint32_t& phys)
{
    for (const Window& w : kWindows)
    {
        const std::uint32_t size = w.mib << 20;
        for (std::uint32_t alias : {0u, kUncached})
        {
            const std::uint32_t base = w.virt + alias;
            // Subtracting first keeps the test free of overflow. Example: 0xA4500010 lies 0x10
            // into the uncached alias of the window at 0x84500000, so phys becomes 0x40000010.
            if (va >= base && va - base < size)
            {
                phys = w.phys + (va - base);
                return true;
            }
        }
    }
    return false;
}

// Device regions win over the NOR range. The result is null when nothing claims the address, which
// Read and Write must allow for.
MmioDevice* Board::Decode(std::uint32_t phys)
{
    for (const Region& r : m_regions)
        if (phys >= r.base && phys - r.base < r.size) return r.device;
    if (phys < kNorSize) return m_nor;
    return nullptr;
}

std::uint32_t Board::Read(std::uint32_t va, unsigned width)
{
    std::uint32_t phys = 0;
    if (!Translate(va, phys)) return 0;
    if (MmioDevice* d = Decode(phys)) return d->Read(phys, width);
    if (phys < kNorSize) // erased flash until a NOR model is fitted
        return LaneMask(width);
    return 0;
}

void Board::Write(std::uint32_t va, std::uint32_t value, unsigned width)
{
    std::uint32_t phys = 0;
    if (!Translate(va, phys)) return;
    if (MmioDevice* d = Decode(phys)) d->Write(phys, value, width);
}

void* Board::Map(std::uint32_t physical, std::uint32_t bytes, bool)
{
    return m_pages.Map(physical, bytes);
}

void Board::SetLight(int channel, const Light& light)
{
    std::lock_guard lock(m_lock);
    m_light[channel ? 1 : 0] = light;
}

Light Board::GetLight(int channel) const
{
    std::lock_guard lock(m_lock);
    return m_light[channel ? 1 : 0];
}

void Board::PlugHead(int channel, const std::vector<std::uint8_t>& image)
{
    AnalogBoard* a = Analog(channel);
    if (!a) return;
    a->PlugHead(image);
    // Set last, so the sense bit does not announce a head before its image is in place.
    m_fpga.SetHeadConnected(channel, true);
}

void Board::UnplugHead(int channel)
{
    if (AnalogBoard* a = Analog(channel)) a->UnplugHead();
    m_fpga.SetHeadConnected(channel, false);
}

bool Board::HeadPlugged(int channel) const
{
    const auto& a = m_analog[channel ? 1 : 0];
    return a && a->HeadPlugged();
}

void Board::SetAttenuator(int channel, bool in)
{
    if (AnalogBoard* a = Analog(channel)) a->SetAttenuator(in);
}

void Board::FailBus(int channel, bool fail)
{
    Bus(channel).SetFault(fail);
}

// The hold lasts as long as the returned lock object. SetLight takes m_lock and can be used under
// it, but the holder must not call FireMeasurementInterrupt, which takes this same non-recursive
// mutex when a fill hook is set.
std::unique_lock<std::mutex> Board::HoldInterrupts()
{
    return std::unique_lock(m_fillLock);
}

void Board::SetNorFlash(MmioDevice* nor)
{
    m_nor = nor;
}

void Board::SetAcquisitionFill(AcquisitionFill fill)
{
    std::lock_guard lock(m_lock);
    m_fill = std::move(fill);
}

bool Board::FireMeasurementInterrupt(bool lockStep)
{
    AcquisitionFill fill;
    {
        std::lock_guard lock(m_lock);
        // Copied out so that the hook runs without m_lock: GetLight takes that lock, and a hook
        // calling it would otherwise block on itself.
        fill = m_fill;
    }
    if (fill)
    {
        std::lock_guard hold(m_fillLock);
        fill(*this);
    }
    // m_fillLock is free again by now, so a lock-step wait for the program does not hold up bench
    // changes.
    return lockStep ? platform::mmio::FireAndWait(kMeasurementInterrupt)
                    : platform::mmio::RaiseInterrupt(kMeasurementInterrupt);
}
} // namespace board
