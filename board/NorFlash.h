#pragma once
// The board's boot flash: 32 MiB of NOR at physical 0, two 16-bit chips side by side
// on the 32-bit bus (chip 0 on bits 0-15, chip 1 on bits 16-31). Each chip runs its own
// command state machine on its half of every write. Two command sets:
//  - status register: read identifier (0x90), read array (0xFF), read status (0x70),
//    clear status (0x50), block lock set-up (0x60, then 0xD0 unlock or 0x01 lock),
//    block erase (0x20, 0xD0), buffered program (0xE8, count, data, 0xD0). Blocks power
//    up locked; status bit 7 is ready, bit 5 erase error, bit 4 program error, bit 1 the
//    block was locked.
//  - unlock sequence: cycles 0xAA at word 0x555 and 0x55 at word 0x2AA before each
//    command: 0x90 identifier, 0x80 then 0x30 at each sector to erase, 0x25 buffered
//    program (count, data, 0x29), 0xF0 reset. While busy, bit 6 toggles on every read.
// Programming only clears bits (new = old AND data), as on the chip.
//
// Busy times follow the platform clock; under the simulated clock every read of a busy
// chip costs kPollCostUs, so polling loops end.
//
// With a backing file the content is kept there (32 MiB, sparse): a hole is erased
// flash, each 64 KiB chunk is either a hole or written whole.
#include "board/MmioDevice.h"

#include <array>
#include <memory>
#include <string>

namespace board
{
class NorFlash : public MmioDevice
{
public:
    static constexpr std::uint32_t kSize = 32u << 20;
    static constexpr std::uint32_t kPollCostUs = 50;

    enum class CommandSet
    {
        StatusRegister,
        UnlockSequence,
    };
    struct Model
    {
        CommandSet set = CommandSet::StatusRegister;
        std::uint16_t manufacturer = 0x0089;
        std::uint16_t deviceId = 0x8802;
        // Four 64 KiB blocks (of both chips) in place of the first main block.
        bool parameterBlocks = false;
        // One unlock command unlocks every block of the chip.
        bool unlockAll = false;
        // Write buffer of both chips together.
        unsigned bufferBytes = 128;
        std::uint32_t blockEraseUs = 100000;
        std::uint32_t bufferProgramUs = 100;
    };
    // The models of the chip families the programmer knows, by identifier.
    static Model StatusRegisterModel(std::uint16_t deviceId);
    static Model UnlockSequenceModel();

    // path: the backing file (created sparse when missing); empty keeps it in memory.
    NorFlash();
    explicit NorFlash(Model model, std::string path = {});
    ~NorFlash() override;
    NorFlash(const NorFlash&) = delete;
    NorFlash& operator=(const NorFlash&) = delete;

    std::uint32_t Read(std::uint32_t phys, unsigned width) override;
    void Write(std::uint32_t phys, std::uint32_t value, unsigned width) override;

    // Back door: the content at a byte offset, whatever mode the chips are in.
    std::uint32_t Word(std::uint32_t offset) const;
    void SetWord(std::uint32_t offset, std::uint32_t value);
    // Bits of a word that no longer program (they stay 1).
    void SetStuckBits(std::uint32_t offset, std::uint32_t mask);
    // A chip that never finishes its next operation.
    void SetHang(int chip, bool hang);
    bool Locked(int chip, std::uint32_t offset) const;
    // Erase operations and buffered programs the chips carried out (both chips: one each).
    unsigned Erases() const;
    unsigned Programs() const;
    const Model& GetModel() const { return m_model; }

private:
    struct Chip;
    static constexpr std::uint32_t kWords = kSize / 4;
    static constexpr std::uint32_t kChunkWords = 0x4000; // 64 KiB of the bus
    static constexpr std::uint32_t kChunks = kWords / kChunkWords;

    void WriteChip(int c, std::uint32_t word, std::uint16_t value);
    std::uint16_t ReadChip(int c, std::uint32_t word);
    void WriteStatusSet(Chip& chip, int c, std::uint32_t word, std::uint16_t value);
    void WriteUnlockSet(Chip& chip, int c, std::uint32_t word, std::uint16_t value);
    void StartBuffer(Chip& chip, std::uint32_t word, std::uint16_t value);
    bool BufferData(Chip& chip, std::uint32_t word, std::uint16_t value);
    void ProgramBuffer(Chip& chip, int c);
    void EraseBlock(int c, std::uint32_t word);
    bool Busy(Chip& chip);
    // Block of a chip word: first word and length.
    std::pair<std::uint32_t, std::uint32_t> BlockOf(std::uint32_t word) const;
    std::size_t BlockIndex(std::uint32_t word) const;

    std::uint16_t Half(int c, std::uint32_t word) const;
    void SetHalf(int c, std::uint32_t word, std::uint16_t value);
    void Store(std::uint32_t word, std::uint32_t value);
    void Flush(std::uint32_t firstWord, std::uint32_t count);
    void Load();

    Model m_model;
    std::string m_path;
    int m_fd = -1;
    mutable std::mutex m_lock;
    std::array<std::unique_ptr<std::uint32_t[]>, kChunks> m_chunks;
    std::array<bool, kChunks> m_inFile{};
    std::unique_ptr<Chip> m_chip[2];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_stuck;
    unsigned m_erases = 0;
    unsigned m_programs = 0;
};
} // namespace board
