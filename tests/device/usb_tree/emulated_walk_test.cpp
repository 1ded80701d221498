/*
 * Runs the USB tree walk against emulated drives instead of hand-made identities. The fixture
 * replaces the base fixture's backend with an emulator of three drives, and a host object built on
 * that backend shows them to the tree as USB devices. The test then compares each record of the
 * walk with what the backend itself says about the same drive.
 */
#include <algorithm>

#include "emulator/backend/emulator_backend.h"
#include "emulator/backend/emulator_usb.h"
#include "tests/device/usb_tree/usb_tree_fixture.h"

namespace usbtest {
namespace {

class EmulatedWalk : public UsbTree {
protected:
    void SetUp() override {
        UsbTree::SetUp();
        auto installed = std::make_unique<emu::EmulatorBackend>((dir_ / "drives").string(), 3);
        // Ownership passes to the storage layer on the next line, so this plain pointer is good
        // only while that backend stays installed.
        emulated_ = installed.get();
        st::installBackend(std::move(installed));
    }
    // The letters of each emulated drive, as the backend gives them.
    std::string lettersOf(int drive) {
        std::string letters;
        for (const st::Identity& id : emulated_->driveIdentities(drive)) letters += id.letter;
        return letters;
    }
    emu::EmulatorBackend* emulated_ = nullptr;
};

TEST_F(EmulatedWalk, EveryEmulatedDriveIsFoundWithItsLetters) {
    // Pulling the middle drive before the scan leaves a gap: the second record must show port 3,
    // for drive 2, so a port counted from the record's position would be noticed.
    emulated_->farm().drive(1).pull();
    emu::EmulatorUsbHost host(*emulated_);
    CUsbDeviceTree tree(host);
    tree.SearchMode = 1;
    tree.ScanHostControllers();
    EXPECT_EQ(tree.TotalDevicesConnected, 2);
    EXPECT_EQ(emulated_->nodeName(lettersOf(2)[0]), "emulator:2:0");
    EXPECT_FALSE(emulated_->nodeName('Z'));
    ASSERT_EQ(tree.Records.size(), 2u);
    const int drives[] = {0, 2};
    for (int i = 0; i < 2; ++i) {
        const TUsbPortRecord& r = tree.Records[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Port, drives[i] + 1);
        EXPECT_FALSE(lettersOf(drives[i]).empty());
        EXPECT_EQ(r.DriveLetters, lettersOf(drives[i]));
        // One driver key is expected per letter, so a drive with several LUNs counts several keys
        // in its single record.
        EXPECT_EQ(r.DriverKeyCount, static_cast<int>(lettersOf(drives[i]).size()));
        EXPECT_EQ(r.HostController, "HCD0");
        const st::Identity id = emulated_->driveIdentities(drives[i]).front();
        EXPECT_EQ(Text(r.Product), "USB DISK 2.0");
        EXPECT_EQ(Text(r.SerialNumber), id.serial);
    }
}

}  // namespace
}  // namespace usbtest
