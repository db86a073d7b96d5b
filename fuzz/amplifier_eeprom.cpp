// The analog board's EEPROM holding the input (blank cells after it), read into a
// new record as at start and written back as text.
#include "fuzz/FuzzTarget.h"

#include "instrument/AmplifierData.h"
#include "instrument/EepromPort.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
class CMemoryEeprom : public CEepromPort
{
public:
    CMemoryEeprom(const std::uint8_t* data, std::size_t size) : m_bytes(8192, 0xFF)
    {
        std::copy_n(data, std::min(size, m_bytes.size()), m_bytes.begin());
        CEepromPort::Set(this);
    }
    ~CMemoryEeprom() override { CEepromPort::Set(nullptr); }
    void ReadHeadImage(BYTE, WORD, BYTE* buffer, UINT len) override
    {
        std::memset(buffer, 0xFF, len);
    }
    void ReadBoard(BYTE, WORD offset, BYTE* buffer, UINT len) override
    {
        for (UINT i = 0; i < len; ++i)
            buffer[i] = m_bytes[(offset + i) % m_bytes.size()];
    }
    void WriteBoard(BYTE, WORD offset, const BYTE* data, UINT len) override
    {
        for (UINT i = 0; i < len; ++i)
            m_bytes[(offset + i) % m_bytes.size()] = data[i];
    }

private:
    std::vector<BYTE> m_bytes;
};

int FuzzAmplifierEeprom(const std::uint8_t* data, std::size_t size)
{
    fuzz::Environment();
    CMemoryEeprom eeprom(data, size);
    CAmplifierData amp(0, TRUE);
    amp.ComposeSection();
    amp.GetEEPROMText();
    return 0;
}
} // namespace

ZE_FUZZ_TARGET("amplifier_eeprom", FuzzAmplifierEeprom)
