#include "instrument/EepromPort.h"

#include <atomic>
#include <cstring>

namespace
{
// Until the bus interface is wired in, every EEPROM reads as absent (0xFF).
class CAbsentPort : public CEepromPort
{
public:
    void ReadHeadImage(BYTE, WORD, BYTE* buffer, UINT len) override { std::memset(buffer, 0xFF, len); }
    void ReadBoard(BYTE, WORD, BYTE* buffer, UINT len) override { std::memset(buffer, 0xFF, len); }
    void WriteBoard(BYTE, WORD, const BYTE*, UINT) override {}
};

CAbsentPort g_defaultPort;
std::atomic<CEepromPort*> g_port{nullptr};
} // namespace

CEepromPort& CEepromPort::Get()
{
    CEepromPort* p = g_port.load();
    return p ? *p : g_defaultPort;
}

void CEepromPort::Set(CEepromPort* port)
{
    g_port.store(port);
}
