// The data manager prepares the three spare pins on whatever board is attached.
#include "datamap/DataManager.h"
#include "instrument/PhysToVirt.h"
#include "platform/mmio/Mmio.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace
{
// Registers as plain memory, every one starting with all bits set unless given.
class FakeRegisters : public platform::mmio::Hardware
{
public:
    DWORD Read(DWORD va, unsigned) override
    {
        std::lock_guard lock(m_lock);
        auto it = m_regs.find(va);
        return it == m_regs.end() ? 0xFFFFFFFFu : it->second;
    }
    void Write(DWORD va, DWORD value, unsigned) override
    {
        std::lock_guard lock(m_lock);
        m_regs[va] = value;
    }
    void* Map(DWORD, DWORD, bool) override { return nullptr; }
    void Set(DWORD va, DWORD value) { Write(va, value, 4); }

private:
    std::mutex m_lock;
    std::map<DWORD, DWORD> m_regs;
};

TEST(Gpio, SparePinsBecomePlainOutputs)
{
    FakeRegisters regs;
    const DWORD base = PhysToVirt(board_addr::kGpio, false);
    ASSERT_NE(base, 0u);
    // Direction registers start as inputs.
    regs.Set(base + 0x0C, 0);
    regs.Set(base + 0x10, 0);
    regs.Set(base + 0x14, 0);
    platform::mmio::Attach(&regs);
    auto dm = CDataManager::CreateDetached();
    platform::mmio::Attach(nullptr);

    EXPECT_EQ(regs.Read(base + 0x58, 4), 0xFFFFFFFCu); // GAFR0_U: GPIO16 function 0
    EXPECT_EQ(regs.Read(base + 0x68, 4), 0xFFFFFFFCu); // GAFR2_U: GPIO80
    EXPECT_EQ(regs.Read(base + 0x5C, 4), 0xFFFFFFF3u); // GAFR1_L: GPIO33
    EXPECT_EQ(regs.Read(base + 0x0C, 4), 1u << 16);    // GPDR0: GPIO16 out
    EXPECT_EQ(regs.Read(base + 0x14, 4), 1u << 16);    // GPDR2: GPIO80 out
    EXPECT_EQ(regs.Read(base + 0x10, 4), 1u << 1);     // GPDR1: GPIO33 out

    // A second set-up changes only the same bits again.
    regs.Set(base + 0x0C, 0x5);
    platform::mmio::Attach(&regs);
    dm->InitGPIO();
    platform::mmio::Attach(nullptr);
    EXPECT_EQ(regs.Read(base + 0x0C, 4), (1u << 16) | 0x5u);
    EXPECT_EQ(regs.Read(base + 0x5C, 4), 0xFFFFFFF3u);
}
} // namespace
