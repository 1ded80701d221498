/*
 * Tests the limits of device discovery: sixteen slots in the table, eight letters in a slot, the
 * length of the identifier field and the range of letter indices. Drives are added to the fake
 * backend, then FindDevices fills the table and the global DeviceEntryList. Going over a table
 * limit is an error that empties the result instead of cutting it short.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/device/discovery/discovery_fixture.h"

namespace {

using Bounds = DiscoveryFixture;

TEST_F(Bounds, SixteenDrivesFillTheTableAndASeventeenthIsRefused) {
    // Letters run from D to S, and the different serials keep each drive in a slot of its own.
    for (int i = 0; i < 16; ++i) addDrive(static_cast<char>('D' + i), "SN" + std::to_string(i));
    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    EXPECT_EQ(table.Count, 16);
    EXPECT_EQ(letters(table.Slots[15]), "S");

    addDrive('T', "SN16");
    EXPECT_EQ(FindDevices(&table, 1, "", nullptr), kFindTooManyDevices);
    EXPECT_EQ(table.Count, 0);
    for (const TSlotData& slot : table.Slots) EXPECT_EQ(slot.SlotIndex, 0xFF);
}

TEST_F(Bounds, EightLettersFillASlotAndANinthIsRefused) {
    DriveSpec s;
    // One instance and serial for every letter makes them LUNs of a single device, so they gather
    // in one slot.
    s.deviceId = s.serial = "MANYLUNS";
    for (int i = 0; i < 8; ++i) {
        s.lun = static_cast<uint8_t>(i);
        add(static_cast<char>('E' + i), s);
    }
    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(letters(table.Slots[0]), "EFGHIJKL");
    EXPECT_EQ(luns(table.Slots[0]), "01234567");

    s.lun = 8;
    add('M', s);
    EXPECT_EQ(FindDevices(&table, 1, "", nullptr), kFindTooManyLetters);
    EXPECT_EQ(table.Count, 0);
    EXPECT_EQ(table.Slots[0].LetterCount, 0);
}

// The instances are 41 characters long and differ only in the last one, so plain truncation would
// merge E and F. The stored form keeps the first 26 characters, fills the field exactly and still
// differs. E and G share an instance and therefore a slot.
TEST_F(Bounds, LongInstancesFitTheIdentifierFieldAndStayDistinct) {
    const std::string common(40, 'Q');
    addDrive('E', common + "1");
    addDrive('F', common + "2");
    DriveSpec second;
    second.deviceId = second.serial = common + "1";
    second.lun = 1;
    add('G', second);

    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 2);
    EXPECT_EQ(letters(table.Slots[0]), "EG");
    EXPECT_EQ(letters(table.Slots[1]), "F");
    for (const TDeviceEntry& e : DeviceEntryList) {
        EXPECT_EQ(std::strlen(e.DeviceId), TDeviceEntry::kDeviceIdLength);
        EXPECT_EQ(std::string(e.DeviceId).substr(0, 26), common.substr(0, 26));
    }
    EXPECT_STRNE(DeviceEntryList[0].DeviceId, DeviceEntryList[1].DeviceId);
}

TEST(SetDeviceId, KeepsIdentifiersThatFitUnchanged) {
    TDeviceEntry e;
    SetDeviceId(e, std::string(35, 'A'));
    EXPECT_EQ(std::string(e.DeviceId), std::string(35, 'A'));
    SetDeviceId(e, "short");
    EXPECT_STREQ(e.DeviceId, "short");
}

TEST_F(Bounds, BuildDeviceEntryRefusesANullEntryAndIndicesPastTheAlphabet) {
    EXPECT_EQ(BuildDeviceEntry(nullptr, 4), -1);
    TDeviceEntry e;
    EXPECT_EQ(BuildDeviceEntry(&e, 27), -1);
    // Refusal with -1 starts at 27. Index 26, one past Z, gives 1, like a letter that is not
    // present.
    EXPECT_EQ(BuildDeviceEntry(&e, 26), 1);
    EXPECT_EQ(BuildDeviceEntry(&e, 4), 1) << "letter E not present";
}

}  // namespace
