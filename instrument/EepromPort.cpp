/*
 * Hands out the EEPROM port held in an atomic pointer, or the I2C instance while that is null.
 */
#include "instrument/EepromPort.h"

#include "instrument/I2CEepromPort.h"

#include <atomic>

namespace
{
std::atomic<CEepromPort*> g_port{nullptr};
} // namespace

CEepromPort& CEepromPort::Get()
{
    CEepromPort* p = g_port.load();
    return p ? *p : CI2CEepromPort::Instance();
}

void CEepromPort::Set(CEepromPort* port)
{
    g_port.store(port);
}
