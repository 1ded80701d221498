/*
 * Checks the tests a drive must pass before it is treated as a supported device: its INQUIRY
 * signature, its controller code and its burner mode. Each case describes a drive in a DriveSpec,
 * and add() places it on the fake backend, replacing the drive that had the letter. Results are
 * distinct codes, so the cases also show which check refused the drive.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device/device_checks.h"
#include "tests/device/discovery/discovery_fixture.h"

namespace {

using DeviceChecks = DiscoveryFixture;

TEST_F(DeviceChecks, SupportedDeviceByRegistryFormAndSignature) {
    struct Case {
        const char* what;
        // Must be four characters long, since the fixture puts "1.00" in place of any other
        // length.
        const char* at32;
        // Goes to INQUIRY bytes 36 to 43, so eight characters at most. The match reaches the last
        // one: VOLK5580 passes and VOLK5581 does not.
        const char* at36;
        int result;
    };
    const Case cases[] = {
        {"revision signature", "VOLK", "", 0},
        {"vendor-specific signature", "1.00", "VOLK5580", 0},
        {"alternative signature", "1.00", "FFAP1234", 0},
        {"none", "1.00", "VOLK5581", -2},
    };
    for (const Case& c : cases) {
        DriveSpec s;
        s.deviceId = s.serial = "S";
        s.signatureAt32 = c.at32;
        s.signatureAt36 = c.at36;
        add('E', s);
        int out = 5;
        EXPECT_EQ(IsSupportedDevice('E', 0, &out), c.result) << c.what;
        // The output is set to 0 on success as well as on refusal, so only the return value tells
        // them apart.
        EXPECT_EQ(out, 0);
    }
    EXPECT_EQ(IsSupportedDevice('E', 0, nullptr), 1);
    int unused = 0;
    EXPECT_EQ(IsSupportedDevice('Q', 0, &unused), 3) << "no MountedDevices value for an absent letter";
}

TEST_F(DeviceChecks, ControllerCheckByCodeUnlessSkipped) {
    DriveSpec s;
    s.deviceId = "S";
    add('E', s);
    EXPECT_EQ(CheckICType('E', 0), 0);
    s.code = 0x1234;
    add('E', s);
    EXPECT_EQ(CheckICType('E', 0), 16);
    ParameterData.SkipICCheck = 1;
    EXPECT_EQ(CheckICType('E', 0), 0);
    // SkipICCheck is still 1 here: skipping waives the comparison of the code, not the need for a
    // readable block.
    EXPECT_EQ(CheckICType('Q', 0), 1) << "no drive, no information block";
    EXPECT_FALSE(IsSupportedIC(0));
    EXPECT_TRUE(IsSupportedIC(ControllerCodeK461));
}

TEST_F(DeviceChecks, BurnerControllerCheck) {
    struct Case {
        // Padded to 16 characters, because the fixture copies exactly that many into the INQUIRY
        // data.
        const char* product;
        bool signedBlock;
        int result;
        int out;
    };
    const Case cases[] = {
        {"K461 PRAM       ", true, 0, 1},
        {"K461 FW BURNER  ", true, 15, 0},
        {"USB DISK 2.0    ", false, 4, 0},
        {"USB DISK 2.0    ", true, 5, 0},
    };
    for (const Case& c : cases) {
        DriveSpec s;
        s.deviceId = "S";
        s.product = c.product;
        TestLetter& t = add('E', s);
        // The signature has to be written after add(), which resets the block. The responder
        // refers to this same object, so the change is seen by the next read.
        if (c.signedBlock) std::memcpy(t.block.data() + 196, "TaRnEx", 6);
        int out = 9;
        EXPECT_EQ(CheckBurnerIC('E', 0, &out), c.result) << c.product;
        EXPECT_EQ(out, c.out) << c.product;
    }
    EXPECT_EQ(CheckBurnerIC('E', 0, nullptr), 1);
}

}  // namespace

namespace {

using DeviceChecksDisk = DiscoveryFixture;

// The default signature gets a fixed disk through IsSupportedDevice, so that check alone does not
// keep it out; BuildDeviceEntry turns it away with 1.
TEST_F(DeviceChecksDisk, AUsbDiskFormPassesTheCandidateCheckButBuildsNoEntry) {
    DriveSpec disk;
    disk.deviceId = disk.serial = "FIXED";
    disk.driveType = plat::storage::kDriveFixed;
    disk.mediaType = plat::storage::kMediaFixed;
    add('E', disk);
    int out = 0;
    EXPECT_EQ(IsSupportedDevice('E', 0, &out), 0);
    TDeviceEntry entry;
    entry.Letter = 'E';
    EXPECT_EQ(BuildDeviceEntry(&entry, 'E' - 'A'), 1);
}

}  // namespace
