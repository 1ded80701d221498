/*
 * Follows USB disks from sysfs to drive letters. The fixture builds a small sysfs tree in the
 * temporary folder, scanUsbDisks reads it, assignLetters orders the disks by port path while
 * keeping letters given earlier, and identityOf turns a lettered disk into an Identity. Tests of
 * letters alone fill UsbDisk by hand and need no tree. The last test parses mountinfo text, whose
 * device numbers have the same major:minor form as those of the disks and partitions.
 */
#include "platform/storage/sg/usb_disks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <unistd.h>

#include "platform/storage/sg/letters.h"
#include "platform/storage/sg/mounts.h"

namespace plat::storage::sg {
namespace {
namespace fs = std::filesystem;

// A small sysfs: /block with whole-disk folders whose "device" links point into /devices.
class FakeSysfs : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time apart. Ids are reused, so a
    // tree left by a run that ended early is removed before the new one is built.
    FakeSysfs() : root_(fs::temp_directory_path() / ("txk-sysfs-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "block");
    }
    ~FakeSysfs() override { fs::remove_all(root_); }

    // Parent folders are made on demand, so callers may write files in any order. The added
    // newline is one the scan has to strip, while the padding of a vendor such as "TRX     " must
    // survive.
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }

    // A USB device at portPath with one SCSI logical unit shown as node.
    fs::path usbDevice(const std::string& portPath, const std::string& vid, const std::string& pid,
                       const char* serial) {
        // A second call with the same port path returns the same folder, which lets a test hang
        // two logical units on one device.
        fs::path usb = root_ / "devices/pci0000:00/usb1" / portPath;
        write(usb / "idVendor", vid);
        write(usb / "idProduct", pid);
        // Without a serial number the file is absent, not empty.
        if (serial) write(usb / "serial", serial);
        return usb;
    }
    // For port 1-2.3 the SCSI folder is 1-2.3/1-2.3:1.0/host6/target6:0:0/6:0:0:0, so idVendor and
    // the other USB files lie four levels above the folder that the "device" link names. The last
    // number of the address is the LUN.
    void lun(const fs::path& above, const std::string& address, const std::string& node,
             int type, bool removable, std::vector<std::string> partitions = {}) {
        fs::path scsi = above / (above.filename().string() + ":1.0/host6/target6:0:0") / address;
        write(scsi / "vendor", "TRX     ");
        write(scsi / "model", "Flash Disk");
        write(scsi / "rev", "1.00");
        write(scsi / "type", std::to_string(type));
        fs::path disk = root_ / "block" / node;
        // Each whole disk spans 16 minor numbers: sdb is 8:16 and sdc is 8:32, which leaves 8:17
        // and 8:18 for the partitions of sdb.
        write(disk / "dev", "8:" + std::to_string(16 * (node.back() - 'a')));
        write(disk / "removable", removable ? "1" : "0");
        // The link needs its folder to exist already; the writes just above have created it.
        fs::create_directory_symlink(scsi, disk / "device");
        for (size_t i = 0; i < partitions.size(); ++i) {
            write(disk / (node + std::to_string(i + 1)) / "partition", std::to_string(i + 1));
            write(disk / (node + std::to_string(i + 1)) / "dev", partitions[i]);
        }
    }
    std::vector<UsbDisk> scan() {
        auto disks = scanUsbDisks(root_ / "block");
        // Folder iteration has no defined order, so the disks are sorted by node to let tests use
        // fixed indexes.
        std::sort(disks.begin(), disks.end(),
                  [](const UsbDisk& a, const UsbDisk& b) { return a.node < b.node; });
        return disks;
    }

    fs::path root_;
};

TEST_F(FakeSysfs, FindsUsbDisksWithTheirIdentity) {
    fs::path drive = usbDevice("1-2.3", "1e3d", "6025", "AA00000000001234");
    lun(drive, "6:0:0:0", "sdb", 0, true, {"8:17", "8:18"});
    lun(drive, "6:0:0:1", "sdc", 5, false);
    // A SATA disk: no USB device above it.
    write(root_ / "devices/pci0000:00/ata1/host0/target0:0:0/0:0:0:0/type", "0");
    write(root_ / "block/sda/dev", "8:0");
    fs::create_directory_symlink(root_ / "devices/pci0000:00/ata1/host0/target0:0:0/0:0:0:0",
                                 root_ / "block/sda/device");
    // This one has no "device" link at all, so nothing leads from it to a USB device.
    write(root_ / "block/loop0/dev", "7:0");

    std::vector<UsbDisk> disks = scan();
    ASSERT_EQ(disks.size(), 2u);
    const UsbDisk& disk = disks[0];
    EXPECT_EQ(disk.node, "sdb");
    EXPECT_EQ(disk.devNumber, "8:16");
    EXPECT_THAT(disk.partitions, ::testing::ElementsAre("8:17", "8:18"));
    EXPECT_EQ(disk.portPath, "1-2.3");
    EXPECT_EQ(disk.lun, 0);
    EXPECT_EQ(disk.peripheralType, 0);
    EXPECT_TRUE(disk.removable);
    EXPECT_EQ(disk.vendor, "TRX     ");
    // The file holds 10 characters; the scan pads them with spaces to the 16 of the INQUIRY
    // product field.
    EXPECT_EQ(disk.model, "Flash Disk      ");
    EXPECT_EQ(disk.revision, "1.00");
    EXPECT_EQ(disk.vid, 0x1e3d);
    EXPECT_EQ(disk.pid, 0x6025);
    EXPECT_EQ(disk.serial, "AA00000000001234");
    EXPECT_EQ(disks[1].lun, 1);
    EXPECT_EQ(disks[1].peripheralType, 5);
    EXPECT_TRUE(disks[1].removable);  // a CD-ROM counts as removable media
}

TEST_F(FakeSysfs, LettersFollowThePortPathsAndStay) {
    lun(usbDevice("1-10", "1", "1", nullptr), "7:0:0:0", "sdd", 0, true);
    lun(usbDevice("1-2", "1", "1", "S2"), "6:0:0:0", "sdb", 0, true);
    lun(usbDevice("1-2", "1", "1", "S2"), "6:0:0:1", "sdc", 5, true);
    // Ports count as numbers, so 1-2 comes before 1-10 and its two LUNs take D and E, leaving F
    // for the other drive.
    std::vector<Lettered> first = assignLetters({}, scan());
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].letter, 'D');
    EXPECT_EQ(first[0].disk.node, "sdb");
    EXPECT_EQ(first[1].letter, 'E');
    EXPECT_EQ(first[1].disk.node, "sdc");
    EXPECT_EQ(first[2].letter, 'F');
    EXPECT_EQ(first[2].disk.portPath, "1-10");

    // The drive on port 1-2 goes: the other keeps its letter; a newcomer takes the first free.
    std::vector<UsbDisk> later = {first[2].disk};
    // The newcomer copies the node and serial of the drive that left and differs only in its port.
    // D is free again while F is still held, so it gets D. The result is in letter order, although
    // port 1-10 sorts before 2-1.
    UsbDisk newcomer = first[0].disk;
    newcomer.portPath = "2-1";
    later.push_back(newcomer);
    std::vector<Lettered> second = assignLetters(first, later);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].letter, 'D');
    EXPECT_EQ(second[0].disk.portPath, "2-1");
    EXPECT_EQ(second[1].letter, 'F');
    EXPECT_EQ(second[1].disk.portPath, "1-10");
}

TEST(Letters, NoMoreLettersThanTheAlphabetHas) {
    std::vector<UsbDisk> disks(30);
    for (size_t i = 0; i < disks.size(); ++i) disks[i].portPath = "1-" + std::to_string(i + 1);
    std::vector<Lettered> lettered = assignLetters({}, disks);
    // D to Z are 23 letters, so 7 of the 30 disks go without one, and the result leaves them out.
    ASSERT_EQ(lettered.size(), 23u);
    EXPECT_EQ(lettered.back().letter, 'Z');
}

TEST(Letters, IdentityOfALetteredDisk) {
    UsbDisk disk;
    disk.portPath = "3-1";
    disk.lun = 1;
    disk.removable = true;
    disk.vid = 0x1234;
    disk.pid = 0x5678;
    disk.vendor = "TRX     ";
    disk.model = "Flash Disk      ";
    disk.revision = "1.00";
    Identity id = identityOf({'F', disk});
    EXPECT_EQ(id.letter, 'F');
    // F stands two places after D, the first letter assigned, which matches drive number 2.
    EXPECT_EQ(id.physicalDrive, 2);
    // Without a serial number the device id is made from the port path; once the disk has one, as
    // below, the serial takes its place.
    EXPECT_EQ(id.deviceId, generatedInstance("3-1"));
    EXPECT_EQ(id.lun, 1);
    EXPECT_EQ(id.driveType, kDriveRemovable);
    EXPECT_EQ(id.mediaType, kMediaRemovable);
    EXPECT_EQ(id.busType, kBusUsb);
    EXPECT_EQ(id.vid, 0x1234);
    EXPECT_EQ(id.product, "Flash Disk      ");

    disk.serial = "0123456789AB";
    disk.peripheralType = kPeripheralCdRom;
    id = identityOf({'G', disk});
    EXPECT_EQ(id.deviceId, "0123456789AB");
    // The disk is still flagged removable here, so the CD-ROM type outweighs that flag. Such a
    // drive has no physical drive number, shown as -1.
    EXPECT_EQ(id.driveType, kDriveCdRom);
    EXPECT_EQ(id.physicalDrive, -1);

    disk.peripheralType = kPeripheralDisk;
    disk.removable = false;
    id = identityOf({'H', disk});
    EXPECT_EQ(id.driveType, kDriveFixed);
    EXPECT_EQ(id.mediaType, kMediaFixed);
}

// The text depends on the port path alone: equal paths give equal ids, and the last number of the
// path, 4 in 1-2.4, ends the id.
TEST(Letters, GeneratedInstancesDifferByPort) {
    EXPECT_NE(generatedInstance("1-2"), generatedInstance("1-3"));
    EXPECT_EQ(generatedInstance("1-2.4"), generatedInstance("1-2.4"));
    EXPECT_THAT(generatedInstance("1-2.4"), ::testing::MatchesRegex("5&[0-9a-f]+&0&4"));
}

// Compared as text, 1-10 would come before 1-2. The bus number weighs most, so 1-9.9 precedes 2-1,
// and a path comes before the longer paths that begin with it.
TEST(PortPaths, OrderByNumbers) {
    EXPECT_TRUE(portPathBefore("1-2", "1-10"));
    EXPECT_TRUE(portPathBefore("1-2", "1-2.1"));
    EXPECT_TRUE(portPathBefore("1-9.9", "2-1"));
    EXPECT_FALSE(portPathBefore("1-10", "1-2"));
}

TEST(Mountinfo, ParsesDeviceNumbersAndMountPoints) {
    // The kernel writes a space in a path as \040 and a backslash as \134, in octal. The third
    // line lacks the optional "shared" field, so the number of fields before the dash varies.
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "97 22 8:17 / /media/op/FLASH\\040DISK rw,nosuid shared:50 - vfat /dev/sdb1 rw\n"
        "98 22 8:18 / /media/op/back\\134slash rw - vfat /dev/sdb2 rw\n";
    std::vector<Mount> mounts = parseMountinfo(text);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[1].devNumber, "8:17");
    EXPECT_EQ(mounts[1].mountPoint, "/media/op/FLASH DISK");
    EXPECT_EQ(mounts[2].mountPoint, "/media/op/back\\slash");
}

}  // namespace
}  // namespace plat::storage::sg
