#pragma once
// The boot NOR flash programmed directly: two 16-bit chips side by side on the 32-bit
// bus, every command written to both at once. Identifies the chip family, erases,
// programs with verification and reads. While a command runs the chips answer status,
// not data: one flash operation at a time, and nothing else reads the flash meanwhile.
#include "platform/kernel/Types.h"

class CRawFlashInterface
{
public:
    CRawFlashInterface();
    virtual ~CRawFlashInterface();

    // base: virtual address inside the flash (its region start). TRUE for a known
    // family (1 to 6); an address outside the flash is not touched and gives FALSE.
    BOOL Identify(DWORD base, DWORD length);
    // The identifier of the last identification (family 6: the manufacturer).
    DWORD GetChipID() const;
    BOOL Erase(DWORD address, DWORD length);
    // Erases the range, programs it and verifies every byte.
    BOOL Program(DWORD destination, const BYTE* source, DWORD length);
    // Copies length bytes of the flash; FALSE only for a null destination.
    BOOL Read(BYTE* destination, DWORD source, DWORD length);

    int GetFamily() const { return m_family; }
    DWORD GetBase() const { return m_base; }
    DWORD GetBlockSize() const { return m_size / m_blockCount; }

private:
    struct Block
    {
        DWORD address;
        DWORD size;
    };
    BOOL EraseBlocks(DWORD address, DWORD length);
    BOOL EraseUnlockSet(DWORD address, DWORD length);
    BOOL ProgramChunks(DWORD destination, const BYTE* source, DWORD length);
    BOOL ProgramUnlockSet(DWORD destination, const BYTE* source, DWORD length);
    BOOL InFlash(DWORD address, DWORD length) const;
    void UnlockCycles();
    void ResetUnlockSet();

    DWORD m_spare = 0;
    int m_family = 0;
    DWORD m_size = 0x2000000;
    DWORD m_blockCount = 128;
    DWORD m_paramBlockSize = 0x10000;
    DWORD m_base = 0;
    DWORD m_flashStart = 0; // virtual address of the flash's first byte, same alias as base
};

// A beep while other threads may be held up by the flash: the beeper bit is written
// directly, 300,000 times, without the FPGA mutex and without sleeping.
void FlashBeep(BOOL on);
// n (at most 10) beeps, then the beeper off.
void FlashErrorBeeps(int n);
