// The media routines on an emulated drive letter, through the sector commands of device/: the
// formatter, the copier, the image writer and the compares, read back with the volume view.
#include <gtest/gtest.h>

#include "media/drive_disk.h"
#include "media/fat_format.h"
#include "media/folder_compare.h"
#include "media/image_compare.h"
#include "media/image_disk.h"
#include "media/image_writers.h"
#include "media/low_level_copy.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"
#include "platform/volume/volume.h"
#include "tests/media/support/image_tools.h"

using namespace media_test;

namespace {

// A factory-new emulated drive: one removable LUN of 2,097,152 sectors on letter D, flash unit
// of 256 sectors.
class DriveFixture : public ::testing::Test {
protected:
    TempFolder folder;
    plat::VirtualClock clock;
    // Refers to clock, so it must stay declared after it: members are built in this order and
    // destroyed in reverse.
    plat::ScopedClock useClock{clock};
    const uint32_t driveSectors = 2097152;

    // A fatal failure here makes gtest skip the test body, so no test runs against a drive that
    // did not appear as letter D.
    void SetUp() override {
        plat::storage::installBackend(std::make_unique<emu::EmulatorBackend>(folder.file("drives"), 1));
        ASSERT_NE(plat::storage::backend().presentLetters() & plat::storage::letterBit('D'), 0u);
    }
    // Runs before the fixture's members are destroyed, so the backend is replaced while the folder
    // with its image still exists.
    void TearDown() override { plat::storage::installBackend(nullptr); }

    std::string flashImage() { return folder.file("drives/drive-00.img"); }

    // Covers long names with spaces, a sub-folder, a file without content, and files that end
    // inside a sector: 150000 bytes take 293 sectors, 70000 take 137.
    std::string sourceTree() {
        const std::string src = folder.file("source");
        writeFile(src + "/Autorun.inf", "[autorun]\r\n");
        writeFile(src + "/Manual for the drive.pdf", std::string(150000, 'p'));
        writeFile(src + "/Tools/Setup program.exe", std::string(70000, 's'));
        writeFile(src + "/Tools/empty.cfg", "");
        return src;
    }
};

TEST_F(DriveFixture, FormatCopyAndReadBackThroughTheLetter) {
    TFormatOptions o{};
    // 2,097,152 sectors is below the 0x400000 at which the formatter turns to FAT32 by size, so
    // FAT32 has to be asked for.
    o.PreferFat32 = 1;
    o.Mbr = 1;
    o.BootSectorLabel = 1;
    TMediaSlot slot;
    uint8_t bits = 0;
    ASSERT_EQ(buildTable('D', 0, driveSectors, 14, "Product", &bits, o, slot), 0);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(slot.FormattedVolumeStart, 32u);

    const std::string src = sourceTree();
    CLowLevelCopy copier;
    // The volume start comes from the slot that buildTable filled in, so the copy has to follow
    // the format.
    ASSERT_EQ(copier.MyCopyFiles('D', slot.FormattedVolumeStart, src.c_str(), 0, 0), 0);

    auto info = plat::volume::volumeInformation('D');
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileSystem, "FAT32");
    EXPECT_EQ(info->label, "PRODUCT");
    auto manual = plat::volume::readFile("D:\\Manual for the drive.pdf");
    ASSERT_TRUE(manual);
    EXPECT_EQ(*manual, std::vector<uint8_t>(150000, 'p'));
    EXPECT_EQ(CompareFolderContent(src.c_str(), "D:"), 0);
    // The sides are swapped because a walk does not report files that exist on its second side
    // alone; the two calls together would notice an extra file on either side.
    EXPECT_EQ(CompareFolderSize("D:", src.c_str()), 0);

    const std::string volume = extractVolume(flashImage(), 32, driveSectors - 32, folder.file("volume.img"));
    CommandResult fsck = run("fsck.fat -n " + quote(volume));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

TEST_F(DriveFixture, FlashAlignedFormatReadsTheUnitFromTheDrive) {
    TFormatOptions o{};
    o.Mbr = 1;
    o.BootSectorLabel = 1;
    TMediaSlot slot;
    slot.FormatType = 1;
    uint8_t bits = 0;
    o.PreferFat32 = 1;
    ASSERT_EQ(buildTable('D', 0, driveSectors, 14, "ALIGNED", &bits, o, slot), 0);
    ASSERT_EQ(bits, 32);
    const std::string volume = extractVolume(flashImage(), 32, driveSectors - 32, folder.file("volume.img"));
    CommandResult fsck = run("fsck.fat -n " + quote(volume));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    auto boot = readSectors(flashImage(), slot.FormattedVolumeStart, 1);
    const uint32_t f = le32(&boot[36]);
    // Offset 14 holds the reserved sector count. It must equal the aligned data start less both
    // FATs, one cluster (boot[13]) and 8064. The FAT size f is taken from the boot sector itself,
    // so this checks the placement and not the FAT size.
    EXPECT_EQ(le16(&boot[14]), GetFlashAlignedDataStart(256, f) - 2 * f - boot[13] - 8064);
}

TEST_F(DriveFixture, ImageWrittenToTheDriveComparesEqual) {
    // A removable image made on the host, written raw, compared region by region.
    const uint32_t imageSectors = 100000;
    const std::string image = makeImage(folder.file("removable.img"), imageSectors);
    {
        // The block ends the life of disk before DevWriteFile2RM opens the same image by its path.
        ImageDisk disk(image);
        TFormatOptions o{};
        o.Mbr = 1;
        o.BootSectorLabel = 1;
        TMediaSlot slot;
        uint8_t bits = 0;
        ASSERT_EQ(buildTable(disk, 0, imageSectors, "IMAGE", &bits, o, slot), 0);
        CLowLevelCopy copier;
        ASSERT_EQ(copier.MyCopyFiles(disk, slot.FormattedVolumeStart, sourceTree().c_str()), 0);
    }
    TMediaSlot slot;
    ASSERT_EQ(DevWriteFile2RM(image.c_str(), 'D', 0, driveSectors, 0, 0, slot), 0);
    uint16_t error = 0;
    EXPECT_EQ(compareSourceImageRM('D', image.c_str(), &error), 0) << error;
    EXPECT_EQ(compareSourceImageRaw('D', image.c_str(), 0, &error), 0) << error;

    // The damage starts at sector 99000 of the image's 100000, so the compare has to reach nearly
    // to the end to find it. The return value and the reason in error are separate numbers.
    ASSERT_EQ(DevWriteData2RM(0xEE, 'D', 99000, 8, 0, 0), 0);
    EXPECT_EQ(compareSourceImageRM('D', image.c_str(), &error), 25);
    EXPECT_EQ(error, kErrCompareImage);
}

TEST_F(DriveFixture, HiddenFileComparesAgainstItsSectors) {
    const std::string file = folder.file("hidden.bin");
    writeFile(file, std::string(20000, 'h'));
    ASSERT_EQ(DevWriteFile2RM(file.c_str(), 'D', 1, 16, 100, 0, 0), 0);
    uint16_t error = 0;
    EXPECT_EQ(compareFileToDevSectors('D', file.c_str(), 1, 16, &error), 0) << error;
    // 39 sectors hold 19968 bytes, 32 fewer than the file's 20000, so the file needs 40 and is
    // refused; the limit of 100 above left room.
    EXPECT_EQ(DevWriteFile2RM(file.c_str(), 'D', 1, 16, 39, 0, 0), 3) << "larger than 39 sectors";
}

}  // namespace
