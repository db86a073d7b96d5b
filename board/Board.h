#pragma once
// The simulated board: its address space (the fixed virtual windows of the board's
// memory map, cached and uncached alias) and every device behind it. It plugs in
// behind platform/mmio; the program cannot tell it from the hardware.
//
// The back door (for tests and the app): light on each channel, plugging and
// unplugging heads, failing a channel's I2C bus, and every device's state.
#include "board/AcquisitionPages.h"
#include "board/AnalogBoard.h"
#include "board/BoardConfig.h"
#include "board/ClockManager.h"
#include "board/Fpga.h"
#include "board/Gpio.h"
#include "board/I2cUnit.h"
#include "board/InterruptController.h"
#include "board/KeypadLightDriver.h"
#include "board/OsTimer.h"
#include "board/Pwm.h"

#include "platform/mmio/Mmio.h"

#include <functional>
#include <memory>
#include <mutex>

namespace board
{
class Board : public platform::mmio::Hardware
{
public:
    static constexpr std::uint32_t kMeasurementInterrupt = 30;
    static constexpr std::uint8_t kKeypadLights = 0x67;

    // dataFolder: where the board EEPROMs are kept (DIR/board/analog0.eeprom and
    // analog1.eeprom); empty keeps them in memory.
    explicit Board(const BoardConfig& config = {}, std::string dataFolder = {});
    ~Board() override; // unplugs itself from platform/mmio when plugged in
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Plugs the board in behind platform/mmio (Detach unplugs it).
    void Attach();
    void Detach();

    // platform::mmio::Hardware
    std::uint32_t Read(std::uint32_t va, unsigned width) override;
    void Write(std::uint32_t va, std::uint32_t value, unsigned width) override;
    void* Map(std::uint32_t physical, std::uint32_t bytes, bool cached) override;

    // Virtual (either alias) to physical; false when no window covers va.
    static bool Translate(std::uint32_t va, std::uint32_t& phys);

    // Devices.
    Fpga& GetFpga() { return m_fpga; }
    I2cUnit& GetI2cUnit() { return m_i2c; }
    OsTimer& GetOsTimer() { return m_osTimer; }
    Pwm& GetPwm(int unit) { return unit ? m_pwm1 : m_pwm0; }
    Gpio& GetGpio() { return m_gpio; }
    ClockManager& GetClockManager() { return m_clocks; }
    InterruptController& GetInterruptController() { return m_intc; }
    AcquisitionPages& GetAcquisitionPages() { return m_pages; }
    I2cBus& Bus(int channel) { return m_bus[channel ? 1 : 0]; }
    // The channel's analog board, nullptr when none is fitted.
    AnalogBoard* Analog(int channel) { return m_analog[channel ? 1 : 0].get(); }
    KeypadLightDriver& KeypadLights() { return m_keypad; }
    const BoardConfig& Config() const { return m_config; }

    // Back door.
    void SetLight(int channel, const Light& light);
    Light GetLight(int channel) const;
    // Plugs a head with its 2048-byte EEPROM image into the channel (ignored when the
    // channel has no analog board); the FPGA's sense bit follows.
    void PlugHead(int channel, const std::vector<std::uint8_t>& image);
    void UnplugHead(int channel);
    bool HeadPlugged(int channel) const;
    void SetAttenuator(int channel, bool in);
    // A failed bus never completes a transfer until it is mended.
    void FailBus(int channel, bool fail);
    // Keeps the acquisition from filling the pages while it is held, so that several
    // changes made under it land together between two interrupts.
    std::unique_lock<std::mutex> HoldInterrupts();

    // Places for other parts of the board.
    // The NOR flash behind physical 0x00000000 (32 MiB); nullptr: reads 0xFF.
    void SetNorFlash(MmioDevice* nor);
    // Fills the acquisition pages before each measurement interrupt.
    using AcquisitionFill = std::function<void(Board&)>;
    void SetAcquisitionFill(AcquisitionFill fill);
    // Fills the pages and raises the measurement interrupt; lockStep waits until the
    // program has handled it and waits again (see platform::mmio::FireAndWait).
    bool FireMeasurementInterrupt(bool lockStep);

private:
    struct Region
    {
        std::uint32_t base;
        std::uint32_t size;
        MmioDevice* device;
    };
    MmioDevice* Decode(std::uint32_t phys);

    BoardConfig m_config;
    Fpga m_fpga;
    std::array<I2cBus, 2> m_bus;
    I2cUnit m_i2c;
    OsTimer m_osTimer;
    Pwm m_pwm0{Pwm::kBase0};
    Pwm m_pwm1{Pwm::kBase1};
    Gpio m_gpio;
    ClockManager m_clocks;
    InterruptController m_intc;
    AcquisitionPages m_pages;
    std::array<std::unique_ptr<AnalogBoard>, 2> m_analog;
    KeypadLightDriver m_keypad;
    MmioDevice* m_nor = nullptr;
    std::vector<Region> m_regions;
    mutable std::mutex m_lock; // light and the fill hook
    std::array<Light, 2> m_light;
    AcquisitionFill m_fill;
    std::mutex m_fillLock; // held while the pages are filled
    bool m_attached = false;
};
} // namespace board
