/*
 * Checks the lookups over the partition mode table: the descriptor of a mode, its groups, the
 * lists of accepted modes, the flash count codes and the compatibility of two modes. Apart from
 * IsModeInGroup, which returns a truth value, these functions return 0 for success and another
 * number for the reason of a refusal.
 */
#include <gtest/gtest.h>

#include "device/partition_modes.h"

namespace {

TEST(GetModeDescriptor, FindsEveryModeOfTheTable) {
    struct Case {
        uint8_t mode, lunCount, type0, type1, skip0, skip1;
    };
    const Case cases[] = {
        {0xFF, 1, 2, 0, 0, 0}, {0x03, 1, 2, 0, 0, 0}, {0x04, 2, 2, 15, 0, 0}, {0x07, 2, 2, 2, 0, 0},
        {0x08, 1, 2, 0, 0, 0}, {0x15, 2, 5, 2, 0, 0}, {0x0A, 2, 2, 15, 0, 1}, {0x0C, 2, 2, 2, 0, 1},
        {0x0E, 2, 5, 2, 0, 0}, {0x0F, 1, 2, 0, 1, 0}, {0x1A, 1, 2, 0, 1, 0},
    };
    for (const Case& c : cases) {
        TModeDescriptor d{};
        ASSERT_EQ(GetModeDescriptor(c.mode, &d), 0) << std::hex << int(c.mode);
        EXPECT_EQ(d.Mode, c.mode);
        EXPECT_EQ(d.LunCount, c.lunCount);
        EXPECT_EQ(d.LunTypes[0], c.type0);
        EXPECT_EQ(d.LunTypes[1], c.type1);
        EXPECT_EQ(d.SkipLunTest[0], c.skip0);
        EXPECT_EQ(d.SkipLunTest[1], c.skip1);
    }
}

TEST(GetModeDescriptor, RefusesModeZeroNullOutputAndUnknownModes) {
    TModeDescriptor d{};
    EXPECT_EQ(GetModeDescriptor(0, &d), 1);
    EXPECT_EQ(GetModeDescriptor(3, nullptr), 1);
    EXPECT_EQ(GetModeDescriptor(0x19, &d), 17) << "accepted by the second list, but no descriptor";
    EXPECT_EQ(GetModeDescriptor(0x0D, &d), 17);
    EXPECT_EQ(IsByteInList(0x19, SecondSequencerModes), 0);
}

// Bit n of the mask selects group n, so 0x04 asks group 2 and 0x20 asks group 5. An empty mask
// selects no group and gives false.
TEST(IsModeInGroup, SelectsGroupsByMaskBit) {
    EXPECT_FALSE(IsModeInGroup(0x0D, 0x3F)) << "group 3 lists 0x0D but counts nothing";
    EXPECT_TRUE(IsModeInGroup(0xFF, 0x01));
    EXPECT_FALSE(IsModeInGroup(0xFF, 0x3E));
    EXPECT_TRUE(IsModeInGroup(0x1A, 0x04));
    EXPECT_TRUE(IsModeInGroup(0x15, 0x20));
    EXPECT_FALSE(IsModeInGroup(0x15, 0x1F));
    EXPECT_FALSE(IsModeInGroup(0x0A, 0));
}

TEST(IsByteInList, AcceptsEveryModeOfTheTableInTheFirstList) {
    // The table ends at the entry with mode 0, which is why 0 cannot be used as a mode and is
    // refused by the lookups.
    for (const TModeDescriptor* d = PartitionModeTable; d->Mode != 0; ++d)
        EXPECT_EQ(IsByteInList(d->Mode, AcceptedModes), 0);
    EXPECT_EQ(IsByteInList(0x19, AcceptedModes), 15);
    EXPECT_EQ(IsByteInList(0, AcceptedModes), 1);
    EXPECT_EQ(IsByteInList(3, nullptr), 1);
}

TEST(LookupPairTable, MapsFlashCountCodes) {
    uint8_t v = 0xEE;
    EXPECT_EQ(LookupPairTable(1, &v), 0);
    EXPECT_EQ(v, 0x0A);
    EXPECT_EQ(LookupPairTable(3, &v), 0);
    EXPECT_EQ(v, 0x0B);
    // An unknown code also clears the output, so the value of the previous lookup does not stay
    // behind.
    EXPECT_EQ(LookupPairTable(4, &v), 17);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(LookupPairTable(0, &v), 17);
    EXPECT_EQ(LookupPairTable(1, nullptr), 1);
}

TEST(CheckModeCompatible, Cases) {
    EXPECT_EQ(CheckModeCompatible(0x0F, 0x0F), 15);
    EXPECT_EQ(CheckModeCompatible(0x04, 0x07), 32);
    EXPECT_EQ(CheckModeCompatible(3, 0x15), 0);
    EXPECT_EQ(CheckModeCompatible(0xFF, 0x1A), 0);
    // Equal modes are not enough to pass: 0x1A with itself gives 26, while 0x07 with itself gives
    // 0.
    EXPECT_EQ(CheckModeCompatible(0x1A, 0x1A), 26);
    EXPECT_EQ(CheckModeCompatible(0x07, 0x07), 0);
}

}  // namespace
