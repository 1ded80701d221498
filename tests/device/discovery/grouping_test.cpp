/*
 * Describes drive letters by hand and checks how FindDevices groups them into slots. A test fills
 * a DriveSpec for a letter, adds it to the fixture and runs the search, then reads the slot table
 * and DeviceEntryList, which has an entry for each accepted letter even when letters share a slot.
 * Letters with the same device identifier end up in one slot, except that a burner gets an
 * identifier of its own. The outcome also depends on the globals ParameterData and OsVersionInfo,
 * which have to be set before the call. Later tests cover the system version code, the storage key
 * name and FindPhysicalDevices, which works on drive numbers and does not group.
 */
#include <gtest/gtest.h>

#include "tests/device/discovery/discovery_fixture.h"

namespace {

using Grouping = DiscoveryFixture;

TEST_F(Grouping, TheCdRomAndRemovableLunsOfOneDriveBecomeOneSlot) {
    DriveSpec cd;
    cd.deviceId = cd.serial = "0123456789AB";
    cd.driveType = plat::storage::kDriveCdRom;
    add('E', cd);
    // Copying the specification keeps the identifier equal, and that joins the two letters. Only
    // the drive type and the LUN differ.
    DriveSpec disk = cd;
    disk.driveType = plat::storage::kDriveRemovable;
    disk.lun = 1;
    add('F', disk);

    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(table.Slots[0].SlotIndex, 0);
    EXPECT_EQ(letters(table.Slots[0]), "EF");
    // One character per letter, in letter order: E is LUN 0 and F is LUN 1.
    EXPECT_EQ(luns(table.Slots[0]), "01");
    ASSERT_EQ(DeviceEntryList.size(), 2u);
    EXPECT_STREQ(DeviceEntryList[0].DeviceId, "0123456789AB");
    EXPECT_STREQ(DeviceEntryList[1].DeviceId, "0123456789AB");
    EXPECT_EQ(DeviceEntryList[1].Vid, 0x1234);
    // The entry keeps the product text at its full 16 characters, trailing blanks included.
    EXPECT_STREQ(DeviceEntryList[1].Product, "USB DISK 2.0    ");
}

// The two identifiers differ only in their last character, so grouping has to compare them to the
// end.
TEST_F(Grouping, TwoIdenticalDrivesWithoutSerialNumbersStayTwoSlots) {
    DriveSpec a;
    a.deviceId = "5&2f3c1a0&0&1";
    add('G', a);
    DriveSpec b = a;
    b.deviceId = "5&2f3c1a0&0&2";
    add('H', b);

    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 2);
    EXPECT_EQ(letters(table.Slots[0]), "G");
    EXPECT_EQ(letters(table.Slots[1]), "H");
    EXPECT_STREQ(DeviceEntryList[0].DeviceId, "5&2f3c1a0&0&1");
    EXPECT_STREQ(DeviceEntryList[1].DeviceId, "5&2f3c1a0&0&2");
}

TEST_F(Grouping, SlotsFollowTheirFirstLetterAndListLettersInOrder) {
    DriveSpec x;
    x.deviceId = x.serial = "X1";
    add('D', x);
    addDrive('E', "Y2");
    DriveSpec x2 = x;
    x2.lun = 1;
    add('J', x2);

    // J shares identifier X1 with D and joins slot 0, although E with another identifier lies
    // between them. A null exclusion text excludes nothing, like the empty one used elsewhere.
    ASSERT_EQ(FindDevices(&table, 1, nullptr, nullptr), 0);
    ASSERT_EQ(table.Count, 2);
    EXPECT_EQ(letters(table.Slots[0]), "DJ");
    EXPECT_EQ(luns(table.Slots[0]), "01");
    EXPECT_EQ(letters(table.Slots[1]), "E");
    // The first slot after the used ones carries 0xFF as its index, which marks it as free.
    EXPECT_EQ(table.Slots[2].SlotIndex, 0xFF);
}

TEST_F(Grouping, ABurnerGetsItsOwnIdentifierAndSlot) {
    addDrive('D', "S1");
    DriveSpec burner;
    // Both letters are given the serial S1, which would put them in one slot. The burner product
    // text makes the search replace E's identifier with "BURNER_E", so E stands alone.
    burner.deviceId = burner.serial = "S1";
    burner.product = "K457 FW BURNER  ";
    add('E', burner);

    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    ASSERT_EQ(table.Count, 2);
    EXPECT_EQ(letters(table.Slots[1]), "E");
    EXPECT_EQ(luns(table.Slots[1]), "0");
    EXPECT_STREQ(DeviceEntryList[1].DeviceId, "BURNER_E");
}

TEST_F(Grouping, TheAlternativeSignatureGetsTheVendorCommandAndIsAccepted) {
    DriveSpec s;
    s.deviceId = s.serial = "ALT1";
    // Clearing the text at 32 leaves the signature at 36 as the only thing the drive can be
    // accepted by.
    s.signatureAt32 = "";
    s.signatureAt36 = "FFAP1234";
    // The references are read after the search, so the fixture must keep a letter in place when
    // another one is added.
    TestLetter& alt = add('E', s);
    TestLetter& plain = addDrive('F', "PLAIN");

    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    EXPECT_EQ(table.Count, 2);
    EXPECT_EQ(alt.vendor1D, 1);
    EXPECT_EQ(plain.vendor1D, 0);
}

TEST_F(Grouping, LettersThatAreNotDrivesOfTheFamilyAreLeftOut) {
    struct Case {
        const char* what;
        DriveSpec spec;
    };
    DriveSpec foreign;
    foreign.signatureAt32 = "";
    DriveSpec sata;
    sata.busType = plat::storage::kBusAta;
    sata.driveType = plat::storage::kDriveFixed;
    sata.mediaType = plat::storage::kMediaFixed;
    DriveSpec usbFixed;
    usbFixed.driveType = plat::storage::kDriveFixed;
    usbFixed.mediaType = plat::storage::kMediaFixed;
    DriveSpec mismatch;
    mismatch.blockPid = 0x5679;
    const Case cases[] = {
        {"no signature", foreign}, {"fixed disk not on USB", sata},
        {"USB fixed disk", usbFixed}, {"VID/PID of the block differ from the bus", mismatch},
    };
    // The loop copies each case because the identifier is filled in here while the table is const.
    // L is a good drive beside the rejected K, so a count of 1 shows that K was dropped without
    // ending the search.
    for (Case c : cases) {
        c.spec.deviceId = c.spec.serial = "LEFTOUT";
        add('K', c.spec);
        addDrive('L', "KEPT");
        EXPECT_EQ(FindDevices(&table, 1, "", nullptr), 0) << c.what;
        ASSERT_EQ(table.Count, 1) << c.what;
        EXPECT_EQ(letters(table.Slots[0]), "L") << c.what;
    }
}

TEST_F(Grouping, AFixedDiskNotOnUsbIsNeverACandidate) {
    DriveSpec sata;
    sata.deviceId = "SYSTEM";
    sata.busType = plat::storage::kBusAta;
    sata.driveType = plat::storage::kDriveFixed;
    sata.mediaType = plat::storage::kMediaFixed;
    // This code would fail the controller check if the check were reached. Result 0 instead of 15,
    // together with no block reads, shows that the disk is sorted out earlier.
    sata.code = 0x9999;
    TestLetter& c = add('C', sata);
    // Starting at 7 makes it visible that the call itself writes 0 when it refuses the letter.
    int out = 7;
    EXPECT_EQ(IsSupportedDevice('C', 0, &out), 4);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(FindDevices(&table, 1, "", nullptr), 0) << "not a candidate, so no controller check either";
    EXPECT_EQ(c.blockReads, 0);
}

TEST_F(Grouping, AForeignControllerEndsTheCheckedSearchWithAnEmptyTable) {
    addDrive('E', "GOOD");
    DriveSpec other;
    other.deviceId = other.serial = "OTHER";
    other.code = ControllerCodeK456;
    add('F', other);

    // A stale count shows that the failing search resets the table. E is a good drive and is
    // dropped as well, because F ends the search.
    table.Count = 9;
    EXPECT_EQ(FindDevices(&table, 1, "", nullptr), 15);
    EXPECT_EQ(table.Count, 0);
    EXPECT_EQ(table.Slots[0].SlotIndex, 0xFF);

    EXPECT_EQ(FindDevices(&table, 0, "", nullptr), 0);
    EXPECT_EQ(table.Count, 2);

    // The global switch has the same effect as passing 0: the check is requested with 1, yet both
    // drives are listed.
    ParameterData.SkipICCheck = 1;
    EXPECT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    EXPECT_EQ(table.Count, 2);
}

TEST_F(Grouping, TheExclusionTextLeavesLettersOutInEitherCase) {
    addDrive('E', "A1");
    addDrive('F', "B2");
    addDrive('G', "C3");
    // The lower-case e removes E and the upper-case G removes G, which leaves F alone.
    ASSERT_EQ(FindDevices(&table, 1, "eG", nullptr), 0);
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(letters(table.Slots[0]), "F");
}

TEST_F(Grouping, OnOldSystemsRemovableLettersAreNotFoundButCdRomLettersAre) {
    OsVersionInfo = {5, 0, 2, 2};
    // Makes sure the version set above really counts as an old system; otherwise the result below
    // would prove nothing.
    ASSERT_EQ(GetOSVersionCode(), 0x20);
    DriveSpec cd;
    cd.deviceId = cd.serial = "OLD1";
    cd.driveType = plat::storage::kDriveCdRom;
    add('E', cd);
    DriveSpec disk = cd;
    disk.driveType = plat::storage::kDriveRemovable;
    disk.lun = 1;
    add('F', disk);
    ASSERT_EQ(FindDevices(&table, 1, "", nullptr), 0);
    // The same kind of pair forms one slot "EF" on a newer system. Here the removable F is passed
    // over and the CD-ROM letter E remains.
    ASSERT_EQ(table.Count, 1);
    EXPECT_EQ(letters(table.Slots[0]), "E");
}

TEST(GetOSVersionCode, Table) {
    struct Case {
        TOsVersionInfo v;
        int code;
    };
    // The first three numbers are major, minor and service pack. For 5.0 the service pack decides:
    // 2 gives 0x20 and 3 gives 0x21. Version 6.0 gives 0, and so does 5.1 when the fourth number
    // is 0.
    const Case cases[] = {
        {{4, 0, 6, 2}, 0x10},  {{4, 90, 0, 1}, 0x11}, {{5, 0, 2, 2}, 0x20}, {{5, 0, 3, 2}, 0x21},
        {{5, 1, 0, 2}, 0x22},  {{5, 2, 1, 2}, 0x22},  {{6, 0, 0, 2}, 0},    {{5, 1, 3, 0}, 0},
    };
    for (const Case& c : cases) {
        OsVersionInfo = c.v;
        EXPECT_EQ(GetOSVersionCode(), c.code) << c.v.Major << "." << c.v.Minor << " sp" << c.v.ServicePack;
    }
    // The version is global, so it is set back for later tests. A default-constructed one yields
    // 0x22.
    OsVersionInfo = TOsVersionInfo();
    EXPECT_EQ(GetOSVersionCode(), 0x22);
}

TEST(UsbStorKeyName, TrimsTrailingBlanksAndWritesInnerOnesAsUnderscores) {
    TDeviceEntry e;
    std::strcpy(e.Vendor, "ACME    ");
    std::strcpy(e.Product, "USB DISK 2.0    ");
    std::strcpy(e.Revision, "1.00");
    // Type 0 is a SCSI disk and type 5 a CD-ROM, which selects the prefix. The blanks that pad the
    // fields disappear, those inside "USB DISK 2.0" become underscores, and the dot stays.
    EXPECT_EQ(UsbStorKeyName(0, e), "Disk&Ven_ACME&Prod_USB_DISK_2.0&Rev_1.00");
    EXPECT_EQ(UsbStorKeyName(5, e), "Cdrom&Ven_ACME&Prod_USB_DISK_2.0&Rev_1.00");
}

}  // namespace

namespace {

using PhysicalSearch = DiscoveryFixture;

// All the drives carry identifier "P", yet drives 2 and 5 get separate slots, because this search
// does not join by identifier.
TEST_F(PhysicalSearch, GivesEverySupportedDriveFromOneItsOwnSlot) {
    DriveSpec s;
    s.deviceId = s.serial = "P";
    addPhysical(0, s, 3);
    addPhysical(2, s, 0xFF);
    DriveSpec foreign = s;
    foreign.signatureAt32 = "";
    addPhysical(3, foreign, 3);
    s.lun = 1;
    addPhysical(5, s, 3);

    ASSERT_EQ(FindPhysicalDevices(&table, 0, nullptr, 1), 0);
    ASSERT_EQ(table.Count, 2) << "drive 0 is the system disk, drive 3 another family";
    // In a physical search this field holds the drive number instead of a letter.
    EXPECT_EQ(table.Slots[0].DriveLetters[0], 2);
    EXPECT_EQ(table.Slots[1].DriveLetters[0], 5);
    EXPECT_EQ(table.Slots[1].LunOfLetter[0], 1);
}

TEST_F(PhysicalSearch, TheModeCheckRefusesADriveThatNeedsAPreformat) {
    DriveSpec s;
    s.deviceId = "P";
    addPhysical(1, s, 4);
    // Drive 1 was added with 4 as its last value, which the check refuses with 15 and an empty
    // table. Passing 0 as the last argument skips the check, and the same drive is listed.
    EXPECT_EQ(FindPhysicalDevices(&table, 0, nullptr, 1), 15);
    EXPECT_EQ(table.Count, 0);
    EXPECT_EQ(FindPhysicalDevices(&table, 0, nullptr, 0), 0);
    EXPECT_EQ(table.Count, 1);
}

}  // namespace
