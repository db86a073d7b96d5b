// The program's address table against the values it must give, and against the
// board's own windows.
#include "board/Board.h"
#include "instrument/PhysToVirt.h"

#include <gtest/gtest.h>

TEST(AddressTable, PhysToVirt)
{
    // PhysToVirt adds the offset within a row to its cached base, plus 0x20000000 when uncached:
    // 0x40300000 is 0x300000 into the row at 0x84500000, giving 0x84800000 cached and 0xA4800000
    // uncached. Zero means that no row holds the address, as for 0x04100000, one byte past a 1 MB
    // row.
    const struct
    {
        DWORD phys;
        bool cached;
        DWORD virt;
    } cases[] = {
        {0x08800000, false, 0xA6D00000}, {0x40B00000, false, 0xA5000000},
        {0x40C00000, false, 0xA5100000}, {0x30000000, false, 0},
        {0x08800000, true, 0x86D00000},  {0xA1FFC000, false, 0xA1FFC000},
        {0xA0000000, true, 0x80000000},  {0xA1FFFFFF, false, 0xA1FFFFFF},
        {0xA2000000, false, 0},          {0x40300000, false, 0xA4800000},
        {0x41300000, false, 0xA5800000}, {0x41FFFFFF, false, 0xA64FFFFF},
        {0x09000000, false, 0xA7500000}, {0x04000000, false, 0xA8500000},
        {0x04000008, false, 0xA8500008}, {0x04100000, false, 0},
        {0x00000000, false, 0xA8600000}, {0x01FFFFFF, false, 0xAA5FFFFF},
        {0x02000000, false, 0xAA600000}, {0x5C000000, false, 0xA4000000},
        {0x5C100000, false, 0},          {0x44000000, true, 0x84400000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.phys << " cached " << c.cached);
        EXPECT_EQ(PhysToVirt(c.phys, c.cached), c.virt);
    }
}

TEST(AddressTable, RowsAsGivenAndEndedByAZeroSize)
{
    // From 0x84000000 on, each row's virtual base is the previous base plus its size, so resizing
    // one row moves those after it.
    const DWORD rows[][3] = {
        {0x80000000, 0xA0000000, 32}, {0x84000000, 0x5C000000, 1},  {0x84100000, 0x58000000, 1},
        {0x84200000, 0x4C000000, 1},  {0x84300000, 0x48000000, 1},  {0x84400000, 0x44000000, 1},
        {0x84500000, 0x40000000, 32}, {0x86500000, 0x08000000, 32}, {0x88500000, 0x04000000, 1},
        {0x88600000, 0x00000000, 32}, {0x8A600000, 0x02000000, 32},
    };
    std::size_t i = 0;
    for (; g_PhysAddrMap[i].dwSizeMB != 0; ++i)
    {
        // Stops before an extra table row could index past the end of rows; the count check after
        // the loop catches a table that ends early.
        ASSERT_LT(i, std::size(rows));
        EXPECT_EQ(g_PhysAddrMap[i].dwVirtualBase, rows[i][0]);
        EXPECT_EQ(g_PhysAddrMap[i].dwPhysicalBase, rows[i][1]);
        EXPECT_EQ(g_PhysAddrMap[i].dwSizeMB, rows[i][2]);
    }
    EXPECT_EQ(i, std::size(rows));
}

TEST(AddressTable, TheBoardDecodesWhatTheProgramMaps)
{
    for (std::size_t i = 0; g_PhysAddrMap[i].dwSizeMB != 0; ++i)
    {
        const PhysAddrMapEntry& e = g_PhysAddrMap[i];
        // First, inner and last DWORD of the row; 0x1234 fits even the 1 MB rows, whose last
        // offset is 0xFFFFC.
        for (DWORD off : {0u, 0x1234u, e.dwSizeMB * 0x100000u - 4})
        {
            // Both aliases must lead back to the same physical address.
            for (bool cached : {false, true})
            {
                DWORD phys = 0;
                ASSERT_TRUE(
                    board::Board::Translate(PhysToVirt(e.dwPhysicalBase + off, cached), phys));
                EXPECT_EQ(phys, e.dwPhysicalBase + off);
            }
        }
    }
    DWORD phys = 0;
    EXPECT_FALSE(board::Board::Translate(0x10000000, phys));
}
