/*
 * Puts one channel's expanders, trim pots and EEPROMs on its I2C bus and ties the EEPROMs' answers
 * to expander pins the program drives. Both EEPROM parts get a callback that looks at the
 * expanders themselves, so no separate switch state has to be kept in step. The bus is given
 * pointers to members, so it must outlive this object, and the destructor takes back each one.
 */
#include "board/AnalogBoard.h"

namespace board
{
AnalogBoard::AnalogBoard(I2cBus& bus, std::string eepromPath)
    : m_bus(bus),
      // EE_DATA switches the EEPROM addresses over to the head's connector, so the
      // board's own part at 0x51 answers only while it is low.
      m_eeprom(std::move(eepromPath), [this] { return !m_expanders[kU26 - kU23].DrivenHigh(0); }),
      m_head([this] { return HeadReachable(); })
{
    for (int i = 0; i < 5; ++i)
        m_bus.Attach(static_cast<std::uint8_t>(kU23 + i), &m_expanders[i]);
    for (int i = 0; i < 3; ++i)
        m_bus.Attach(static_cast<std::uint8_t>(kPot2C + i), &m_pots[i]);
    m_bus.Attach(kEeprom, &m_eeprom);
    // Block 1 shares 0x51 with the board EEPROM; the two callbacks need opposite levels of
    // EE_DATA.
    for (int k = 0; k < 8; ++k)
        m_bus.Attach(static_cast<std::uint8_t>(kHeadBase + k), &m_head.Block(k));
}

AnalogBoard::~AnalogBoard()
{
    for (auto& e : m_expanders)
        m_bus.Detach(&e);
    for (auto& p : m_pots)
        m_bus.Detach(&p);
    m_bus.Detach(&m_eeprom);
    for (int k = 0; k < 8; ++k)
        m_bus.Detach(&m_head.Block(k));
}

PortExpander* AnalogBoard::Expander(std::uint8_t address)
{
    return address >= kU23 && address <= kU24 ? &m_expanders[address - kU23] : nullptr;
}

DualPot* AnalogBoard::Pot(std::uint8_t address)
{
    return address >= kPot2C && address <= kPot2E ? &m_pots[address - kPot2C] : nullptr;
}

void AnalogBoard::PlugHead(const std::vector<std::uint8_t>& image)
{
    // Image first, flag second: a newly plugged head is not reachable before its contents are
    // loaded.
    m_head.LoadImage(image);
    m_plugged = true;
}

void AnalogBoard::UnplugHead()
{
    m_plugged = false;
}

bool AnalogBoard::HeadReachable() const
{
    return m_plugged && m_expanders[kU22 - kU23].DrivenHigh(0) &&
           m_expanders[kU26 - kU23].DrivenHigh(0);
}

void AnalogBoard::SetAttenuator(bool in)
{
    m_expanders[kU22 - kU23].SetPinInput(7, !in);
}
} // namespace board
