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
// In memory: through the simulated board's bus an input would take 5 to 30 ms.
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
        Walk(offset, len,
             [&](std::size_t at, std::size_t done, std::size_t n)
             { std::memcpy(buffer + done, m_bytes.data() + at, n); });
    }
    void WriteBoard(BYTE, WORD offset, const BYTE* data, UINT len) override
    {
        Walk(offset, len,
             [&](std::size_t at, std::size_t done, std::size_t n)
             { std::memcpy(m_bytes.data() + at, data + done, n); });
    }

private:
    // The cells from offset on in runs that end at the top, where the address wraps.
    template <class F> void Walk(WORD offset, UINT len, F&& run) const
    {
        for (std::size_t done = 0; done < len;)
        {
            const std::size_t at = (offset + done) % m_bytes.size();
            const std::size_t n = std::min<std::size_t>(len - done, m_bytes.size() - at);
            run(at, done, n);
            done += n;
        }
    }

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
