// The formatter on image files, checked field by field and by fsck.fat and mtools.
#include <gtest/gtest.h>

#include <cstring>

#include "media/fat_format.h"
#include "media/image_disk.h"
#include "platform/sys/clock.h"
#include "tests/media/support/image_tools.h"

using namespace media_test;

namespace {

// Describes one row of the type test: what to format, how, and the FAT width that must result. The
// name becomes part of the gtest name, so it has to be unique and made of letters and digits.
struct FormatCase {
    const char* name;
    uint32_t size;  // blocks
    // A wish and not an order: the volume still becomes FAT16 when it cannot hold enough clusters
    // for FAT32.
    uint8_t preferFat32;
    uint32_t mbr;
    // With 1, a FAT32 volume also needs a non-zero flashUnit, while the FAT16 row passes with 0.
    uint8_t formatType;
    uint32_t flashUnit;
    int expectedBits;
};

class FormatFixture : public ::testing::Test {
protected:
    TempFolder folder;
    plat::VirtualClock clock;
    plat::ScopedClock useClock{clock};

    // Creates an image of size blocks, wraps it as a disk and formats the whole range. The slot
    // works both ways: the caller sets FormatType, SectorsPerBlock or a partition offset before
    // the call, and reads FormattedVolumeStart afterwards.
    int format(const std::string& image, uint32_t size, TFormatOptions options, uint8_t& bits, TMediaSlot& slot,
               uint32_t flashUnit = 0, const char* label = "test label") {
        // Widened before the multiplication, so that the sector count is not cut to 32 bits.
        makeImage(image, uint64_t(size) * slot.SectorsPerBlock);
        ImageDisk disk(image, slot.SectorsPerBlock * 512);
        disk.setFlashUnit(flashUnit);
        return buildTable(disk, 0, size, label, &bits, options, slot);
    }

    // The volume alone, as fsck.fat wants it.
    std::string volumeOf(const std::string& image, const TMediaSlot& slot, uint32_t size) {
        // Without an MBR the volume starts at block 0 and the image is already the volume.
        if (slot.FormattedVolumeStart == 0) return image;
        const uint32_t spb = slot.SectorsPerBlock;
        // Start and length are in blocks, but the extraction counts 512-byte sectors. With 4
        // sectors per block and a start of 8, it skips 32 sectors.
        return extractVolume(image, uint64_t(slot.FormattedVolumeStart) * spb,
                             uint64_t(size - slot.FormattedVolumeStart) * spb, image + ".volume");
    }
};

// Turns the boot sector label on as the common case; a test that needs it off changes the returned
// copy.
TFormatOptions options(uint8_t preferFat32, uint32_t mbr) {
    TFormatOptions o{};
    o.PreferFat32 = preferFat32;
    o.Mbr = mbr;
    o.BootSectorLabel = 1;
    return o;
}

class FormatTypes : public FormatFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTypes, GivesTheTypeAndAVolumeTheOutsideToolsAccept) {
    const FormatCase& c = GetParam();
    const std::string image = folder.file("disk.img");
    TMediaSlot slot;
    slot.FormatType = c.formatType;
    uint8_t bits = 0;
    ASSERT_EQ(format(image, c.size, options(c.preferFat32, c.mbr), bits, slot, c.flashUnit), 0);
    EXPECT_EQ(bits, c.expectedBits);
    EXPECT_EQ(slot.FormattedVolumeStart, c.mbr ? 32u : 0u);

    const std::string volume = volumeOf(image, slot, c.size);
    // The -n option keeps fsck.fat from repairing the volume, so the later tools see what the
    // formatter wrote.
    CommandResult fsck = run("fsck.fat -n " + quote(volume));
    EXPECT_EQ(fsck.status, 0) << fsck.output;

    CommandResult info = run("minfo -i " + quote(volume) + " ::");
    EXPECT_EQ(info.status, 0) << info.output;
    CommandResult dir = run("mdir -i " + quote(volume) + " ::");
    EXPECT_EQ(dir.status, 0) << dir.output;
    // The default label went in as lower case. The root must show it as the volume name and still
    // count as having no files.
    EXPECT_NE(dir.output.find("Volume in drive : is TEST LABEL"), std::string::npos) << dir.output;
    EXPECT_NE(dir.output.find("No files"), std::string::npos) << dir.output;
}

// Several rows sit on both sides of a border: 32679 and 32680 blocks for FAT12 and FAT16, 0x3FFFFF
// and 0x400000 for FAT16 and FAT32. PreferredButTooFewClusters has 65,537 sectors; the two FATs
// alone push the cluster count below the 65,525 that FAT32 needs, even with one sector per
// cluster.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FormatTypes,
    ::testing::Values(
        FormatCase{"Floppy", 2880, 0, 0, 0, 0, 12}, FormatCase{"Fat12Largest", 32679, 0, 0, 0, 0, 12},
        FormatCase{"Fat12BehindMbr", 20000, 0, 1, 0, 0, 12}, FormatCase{"Fat16Smallest", 32680, 0, 0, 0, 0, 16},
        FormatCase{"Fat16At64K", 0x10000, 0, 0, 0, 0, 16}, FormatCase{"Fat16Above64K", 0x10001, 0, 0, 0, 0, 16},
        FormatCase{"Fat16BehindMbr", 200000, 0, 1, 0, 0, 16}, FormatCase{"Fat16Largest", 0x3FFFFF, 0, 0, 0, 0, 16},
        FormatCase{"Fat16PaddedFat", 100000, 0, 0, 1, 0, 16}, FormatCase{"Fat32Smallest", 0x400000, 0, 0, 0, 0, 32},
        FormatCase{"Fat32BehindMbr", 0x400000, 0, 1, 0, 0, 32}, FormatCase{"Fat32Preferred", 0x30000, 1, 0, 0, 0, 32},
        FormatCase{"Fat32PreferredBehindMbr", 0x100000, 1, 1, 2, 0, 32},
        FormatCase{"Fat32FlashAligned", 0x400000, 0, 1, 1, 256, 32},
        FormatCase{"Fat32At32GiB", 0x4000000, 0, 1, 0, 0, 32},
        FormatCase{"PreferredButTooFewClusters", 0x10001, 1, 0, 0, 0, 16},
        FormatCase{"PreferredJustAboveAThreshold", 0x20100, 1, 0, 0, 0, 32}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(FormatFixture, FloppyLayoutHasOneMediaByteInBootSectorAndFat) {
    const std::string image = folder.file("floppy.img");
    TMediaSlot slot;
    uint8_t bits = 0;
    ASSERT_EQ(format(image, 2880, options(0, 0), bits, slot), 0);
    auto boot = readSectors(image, 0, 1);
    EXPECT_EQ(boot[21], 0xF0);
    EXPECT_EQ(le16(&boot[24]), 18);
    EXPECT_EQ(le16(&boot[26]), 2);
    // The first FAT follows the reserved sectors, and its first byte has to repeat the media byte
    // of the boot sector.
    auto fat = readSectors(image, le16(&boot[14]), 1);
    EXPECT_EQ(fat[0], 0xF0);

    // The same 2880 blocks behind an MBR are treated as a fixed disk, so the media byte and the
    // track length change.
    TMediaSlot withMbr;
    ASSERT_EQ(format(image, 2880, options(0, 1), bits, withMbr), 0);
    boot = readSectors(image, withMbr.FormattedVolumeStart, 1);
    EXPECT_EQ(boot[21], 0xF8);
    EXPECT_EQ(le16(&boot[24]), 32);
}

TEST_F(FormatFixture, MbrCarriesGeometryPartitionAndStamp) {
    const std::string image = folder.file("mbr.img");
    TMediaSlot slot;
    // The offset is added to the usual 32 sectors, which puts the partition at 32 + 96 = 128.
    slot.PartitionStartOffset[0] = 96;
    uint8_t bits = 0;
    TFormatOptions o = options(0, 1);
    o.Activate = 1;
    // The base is a midnight in UTC, and the rest adds 13:05:09, the time expected in the stamp
    // below.
    clock.setUtc(1772841600 + 13 * 3600 + 5 * 60 + 9);
    ASSERT_EQ(format(image, 200000, o, bits, slot), 0);
    // Two sectors, because the stamp begins at byte 528, 16 bytes into the second one.
    auto mbr = readSectors(image, 0, 2);
    // The first partition entry: active flag at 0, type at 4, start at 8 and length at 12, both in
    // sectors.
    const uint8_t* entry = &mbr[446];
    EXPECT_EQ(entry[0], 0x80);
    EXPECT_EQ(entry[4], 0x0E);
    EXPECT_EQ(le32(entry + 8), 128u);
    EXPECT_EQ(le32(entry + 12), 200000u - 128u);
    EXPECT_EQ(slot.FormattedVolumeStart, 128u);
    // Start CHS of 128 with 32 sectors per track and 16 heads: head 4, sector 1, cylinder 0.
    EXPECT_EQ(entry[1], 4);
    EXPECT_EQ(entry[2], 1);
    EXPECT_EQ(entry[3], 0);
    // End: the geometry of the whole range, 200000 / 512 = 390 cylinders.
    EXPECT_EQ(entry[5], 15);
    EXPECT_EQ(entry[6] & 0x3F, 32);
    // The cylinder has 10 bits, the upper two kept in bits 6 and 7 of the sector byte. The last of
    // 390 cylinders is 389 = 256 + 133, so those bits contribute 256.
    EXPECT_EQ(((entry[6] & 0xC0) << 2) | entry[7], 389);
    const uint8_t signature[] = {0x18, 0x2E, 0x07, 0xC3};
    EXPECT_EQ(std::memcmp(&mbr[440], signature, 4), 0);
    // The string compare stops at a zero byte, so these three checks also prove that each field is
    // terminated.
    EXPECT_STREQ(reinterpret_cast<const char*>(&mbr[528]), "1.04.00 90 2009-12-31");
    EXPECT_STREQ(reinterpret_cast<const char*>(&mbr[528 + 32]), "03/07/26");
    EXPECT_STREQ(reinterpret_cast<const char*>(&mbr[528 + 48]), "13:05:09");
}

TEST_F(FormatFixture, Fat32BootRegionFsInfoAndBackup) {
    const std::string image = folder.file("fat32.img");
    TMediaSlot slot;
    uint8_t bits = 0;
    ASSERT_EQ(format(image, 0x400000, options(0, 0), bits, slot), 0);
    auto region = readSectors(image, 0, 16);
    // Offset 50 names the sector of the backup boot region, 48 the FSInfo sector and 44 the root
    // cluster.
    EXPECT_EQ(le16(&region[50]), 8);
    EXPECT_EQ(le16(&region[48]), 1);
    EXPECT_EQ(le32(&region[44]), 2u);
    EXPECT_EQ(std::memcmp(&region[512], "RRaA", 4), 0);
    EXPECT_EQ(std::memcmp(&region[512 + 484], "rrAa", 4), 0);
    // All ones means that the free cluster count is unknown; the next field is the hint where to
    // look for a free cluster.
    EXPECT_EQ(le32(&region[512 + 488]), 0xFFFFFFFFu);
    EXPECT_EQ(le32(&region[512 + 492]), 2u);
    // The backup must match the boot sector, the FSInfo sector and the sector after them, three in
    // all.
    EXPECT_EQ(std::memcmp(&region[0], &region[8 * 512], 3 * 512), 0);
    // Data area on a multiple of 32 sectors after the boot sector.
    EXPECT_EQ((le16(&region[14]) + 2 * le32(&region[36])) % 32, 0u);
    EXPECT_EQ(region[13], 8);
}

TEST_F(FormatFixture, Fat32ClusterSizeLeavesAtLeastTheFat32MinimumOfClusters) {
    struct Case {
        uint32_t size;
        // 0 leaves the choice to the formatter; another value is a request that may be lowered.
        uint32_t clusterSize;
        uint8_t formatType;
        int bits;
        uint32_t sectorsPerCluster;
    };
    // FAT32 needs at least 65,525 clusters. 0x20100 is 131,328 sectors, so 2 per cluster gives at
    // most 65,664, and the FATs take that below the limit; the size is halved to 1. In the same
    // way 0x400000 / 64 is 65,536 before the FATs, so 32 is used.
    const Case cases[] = {
        {0x20100, 0, 0, 32, 1},     // the rule's 2 would leave 65,000 clusters
        {0x80100, 0, 0, 32, 4},     // the rule's 8 likewise
        {0x400000, 64, 0, 32, 32},  // a requested 64 likewise
        {0x200000, 0, 1, 32, 16},   // FormatType 1's 32 likewise
        {0x300000, 0, 1, 32, 32},   // enough clusters with 32
        {0x10001, 0, 0, 16, 2},     // not even single-sector clusters are enough: FAT16
    };
    for (const Case& c : cases) {
        const std::string image = folder.file("fat32.img");
        TMediaSlot slot;
        slot.FormatType = c.formatType;
        TFormatOptions o = options(1, 0);
        o.ClusterSize = c.clusterSize;
        uint8_t bits = 0;
        // The flash unit of 256 is passed for all rows, but matters to those with FormatType 1,
        // which would be refused without one.
        ASSERT_EQ(format(image, c.size, o, bits, slot, 256), 0) << c.size;
        EXPECT_EQ(bits, c.bits) << c.size;
        auto boot = readSectors(image, 0, 1);
        EXPECT_EQ(boot[13], c.sectorsPerCluster) << c.size;
        CommandResult fsck = run("fsck.fat -n " + quote(image));
        EXPECT_EQ(fsck.status, 0) << fsck.output;
        // A warning need not change the exit status, so the output is searched as well.
        EXPECT_EQ(fsck.output.find("Warning"), std::string::npos) << fsck.output;
    }
}

TEST_F(FormatFixture, FlashAlignmentNeedsAKnownUnit) {
    const std::string image = folder.file("aligned.img");
    TMediaSlot slot;
    slot.FormatType = 1;
    uint8_t bits = 0;
    // A unit of 0 means that the disk does not know its flash unit, and the format is refused
    // instead of falling back to an unaligned layout.
    EXPECT_EQ(format(image, 0x400000, options(0, 1), bits, slot, 0), kFormatNoFlashAlignment);
    // A unit of one sector with 128-sector clusters leaves no room for the boot region.
    TFormatOptions bigClusters = options(0, 1);
    bigClusters.ClusterSize = 128;
    EXPECT_EQ(format(image, 0x400000, bigClusters, bits, slot, 1), kFormatNoFlashAlignment);
    ASSERT_EQ(format(image, 0x400000, options(0, 1), bits, slot, 1024), 0);
    auto boot = readSectors(image, slot.FormattedVolumeStart, 1);
    const uint32_t f = le32(&boot[36]);
    // The reserved sector count absorbs the alignment: whatever the FATs and the fixed parts leave
    // before the aligned data start becomes reserved sectors.
    EXPECT_EQ(le16(&boot[14]), GetFlashAlignedDataStart(1024, f) - 2 * f - boot[13] - 8064);
    EXPECT_EQ(boot[13], 32);
}

// Checks the two places of a label separately, the boot sector field and the root directory entry.
// The field holds 11 bytes, so "twelve chars" loses its last letter, and a shorter name is padded
// with spaces. A label can reach the boot sector and still get no root entry.
TEST_F(FormatFixture, LabelIsCutUpperCasedAndKeptOutOfRootForUnknownMark) {
    struct LabelCase {
        const char* label;
        uint32_t intoBoot;
        const char* bootBytes;  // 11 bytes
        const char* rootName;   // nullptr: no label entry
    };
    const LabelCase cases[] = {
        {"twelve chars", 1, "TWELVE CHAR", "TWELVE CHAR"},
        {"", 1, "           ", nullptr},
        {"", 0, "\0\0\0\0\0\0\0\0\0\0\0", nullptr},
        {"UNKNOW_X01", 1, "UNKNOW_X01 ", nullptr},
    };
    for (const LabelCase& c : cases) {
        const std::string image = folder.file("label.img");
        TMediaSlot slot;
        uint8_t bits = 0;
        TFormatOptions o = options(0, 0);
        o.BootSectorLabel = c.intoBoot;
        ASSERT_EQ(format(image, 100000, o, bits, slot, 0, c.label), 0) << c.label;
        auto boot = readSectors(image, 0, 1);
        EXPECT_EQ(std::memcmp(&boot[43], c.bootBytes, 11), 0) << c.label;
        // The root directory of this FAT16 volume follows the reserved sectors and both FATs,
        // whose size is at offset 22.
        auto root = readSectors(image, le16(&boot[14]) + 2 * le16(&boot[22]), 1);
        if (c.rootName == nullptr) {
            // A first byte of 0 marks an entry as unused, with none in use after it.
            EXPECT_EQ(root[0], 0) << c.label;
        } else {
            EXPECT_EQ(std::memcmp(&root[0], c.rootName, 11), 0) << c.label;
            // The volume label attribute 0x08 together with the archive bit 0x20.
            EXPECT_EQ(root[11], 0x28);
        }
    }
}

TEST_F(FormatFixture, SerialNumbersDifferBetweenFormatsOfTheSameSecond) {
    const std::string image = folder.file("serial.img");
    TMediaSlot slot;
    uint8_t bits = 0;
    ASSERT_EQ(format(image, 100000, options(0, 0), bits, slot), 0);
    // The temporary vector lives until the end of the full expression, so the pointer into it is
    // valid while le32 reads.
    const uint32_t first = le32(&readSectors(image, 0, 1)[39]);
    ASSERT_EQ(format(image, 100000, options(0, 0), bits, slot), 0);
    EXPECT_NE(le32(&readSectors(image, 0, 1)[39]), first);
}

TEST_F(FormatFixture, LargeBlocksCountEverythingInBlocks) {
    const std::string image = folder.file("spb4.img");
    // The test does not move the virtual clock between the formats of the earlier tests' kind;
    // here it varies the block size, with four 512-byte sectors to a block.
    TMediaSlot slot;
    slot.SectorsPerBlock = 4;
    uint8_t bits = 0;
    ASSERT_EQ(format(image, 0x100000 / 4, options(0, 1), bits, slot), 0);
    EXPECT_EQ(bits, 16);
    // 8 blocks are the same 32 sectors that an MBR takes on a disk with 512-byte blocks; the track
    // length of 8 below shrinks likewise.
    EXPECT_EQ(slot.FormattedVolumeStart, 8u);
    auto boot = readSectors(image, 8 * 4, 4);
    EXPECT_EQ(le16(&boot[11]), 2048);
    EXPECT_EQ(le16(&boot[24]), 8);
    const std::string volume = volumeOf(image, slot, 0x100000 / 4);
    CommandResult fsck = run("fsck.fat -n " + quote(volume));
    EXPECT_EQ(fsck.status, 0) << fsck.output;

    TMediaSlot big;
    big.SectorsPerBlock = 4;
    ASSERT_EQ(format(image, 0x400000 / 4, options(0, 0), bits, big), 0);
    EXPECT_EQ(bits, 32);
    boot = readSectors(image, 0, 4);
    // The backup boot region is at block 2, which is sector 8 as on small blocks.
    EXPECT_EQ(le16(&boot[50]), 2);
    fsck = run("fsck.fat -n " + quote(image));
    EXPECT_EQ(fsck.status, 0) << fsck.output;
}

TEST_F(FormatFixture, RefusesWhatCannotBeFormatted) {
    const std::string image = folder.file("bad.img");
    TMediaSlot slot;
    uint8_t bits = 0;
    makeImage(image, 100);
    ImageDisk disk(image);
    // The range also exceeds the 100-sector image, but the null pointer is answered first.
    EXPECT_EQ(buildTable(disk, 0, 1000, "", nullptr, options(0, 0), slot), kFormatNullArgument);
    EXPECT_EQ(buildTable(disk, 0, 0, "", &bits, options(0, 0), slot), kFormatNullArgument);
    // The 20 blocks are fewer than the 32 that lie before a volume behind an MBR.
    EXPECT_EQ(buildTable(disk, 0, 20, "", &bits, options(0, 1), slot), kFormatTooSmall);
    TMediaSlot noBlocks;
    noBlocks.SectorsPerBlock = 0;
    EXPECT_EQ(buildTable(disk, 0, 50, "", &bits, options(0, 0), noBlocks), kFormatNullArgument);
    // The end would be 0x100000100, which wraps to 0x100 in 32 bits, so the range has to be
    // refused before its end is used.
    EXPECT_EQ(buildTable(disk, 0xFFFFFF00, 0x200, "", &bits, options(0, 0), slot), kFormatNullArgument);
    // A range beyond the disk's end fails with the disk's own answer.
    EXPECT_NE(buildTable(disk, 0, 50000, "", &bits, options(0, 0), slot), 0);
}

}  // namespace
