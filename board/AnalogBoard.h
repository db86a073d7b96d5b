#pragma once
// One channel's analog board as its I2C bus sees it: port expanders U23 (0x20), U22
// (0x21), U26 (0x22), U25 (0x23), U24 (0x24), trim pots 0x2C, 0x2D, 0x2E, the board
// EEPROM at 0x51, and the detector head's EEPROM blocks at 0x50..0x57 (reachable
// while a head is plugged in and EE_PWR, U22 bit 0, and EE_DATA, U26 bit 0, are
// driven high). EE_DATA switches those addresses over to the head's connector: the
// board EEPROM answers only while EE_DATA is low. U22 bit 7 is the head's attenuator
// switch input (low = in).
#include "board/BoardEeprom.h"
#include "board/DualPot.h"
#include "board/HeadEeprom.h"
#include "board/I2cBus.h"
#include "board/PortExpander.h"

#include <atomic>

namespace board
{
class AnalogBoard
{
public:
    static constexpr std::uint8_t kU23 = 0x20, kU22 = 0x21, kU26 = 0x22, kU25 = 0x23, kU24 = 0x24,
                                  kPot2C = 0x2C, kPot2D = 0x2D, kPot2E = 0x2E, kEeprom = 0x51,
                                  kHeadBase = 0x50;

    // eepromPath: where the board EEPROM is kept (empty: memory only).
    AnalogBoard(I2cBus& bus, std::string eepromPath);
    ~AnalogBoard();
    AnalogBoard(const AnalogBoard&) = delete;
    AnalogBoard& operator=(const AnalogBoard&) = delete;

    // Expander by address 0x20..0x24 and pot by address 0x2C..0x2E (nullptr otherwise).
    PortExpander* Expander(std::uint8_t address);
    DualPot* Pot(std::uint8_t address);
    BoardEeprom& Eeprom() { return m_eeprom; }
    HeadEeprom& Head() { return m_head; }

    void PlugHead(const std::vector<std::uint8_t>& image);
    void UnplugHead();
    bool HeadPlugged() const { return m_plugged; }
    bool HeadReachable() const;
    void SetAttenuator(bool in);

private:
    I2cBus& m_bus;
    PortExpander m_expanders[5];
    DualPot m_pots[3];
    BoardEeprom m_eeprom;
    HeadEeprom m_head;
    std::atomic<bool> m_plugged{false};
};
} // namespace board
