/*
 * Checks how the sequencer judges a volume: its boot sector, cluster size, label, file system,
 * free space and capacity. Cluster sizes are tested with boot sectors made by hand, since volumes
 * of up to 100,000,000 sectors need not exist for that. The other rules use volumes the program's
 * own formatter writes, whose start is handed on to the boot sector check. The settings sit in the
 * sequencer's fields and stay there between cases, so a case sets the ones it depends on.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "device/sector_io.h"
#include "media/drive_disk.h"
#include "media/fat_format.h"
#include "media/low_level_copy.h"
#include "tests/engine/domain/qc_drive_fixture.h"

namespace {

// Where the hand-made boot sectors are written and then checked; a formatted volume brings its own
// start instead.
constexpr uint32_t kBootAt = 2048;

// A boot sector of the type ("12", "16" or "32") and length with `cluster` sectors a cluster;
// its FATs and root lie inside the drive.
std::array<uint8_t, 512> bootSector(const char* type, uint32_t total, uint8_t cluster) {
    std::array<uint8_t, 512> b{};
    uint8_t* s = b.data();
    s[13] = cluster;
    // 32 reserved sectors and, below, two FATs: with the FAT length these fix where the root and
    // the data begin.
    putLittle16(s + 14, 32);
    s[16] = 2;
    // FAT32 keeps its type text at 82 and a 32-bit FAT length at 36; FAT12 and FAT16 keep theirs
    // at 54 and 22, the length in 16 bits.
    if (std::strcmp(type, "32") == 0) {
        std::memcpy(s + 82, "FAT32   ", 8);
        putLittle32(s + 36, 1000);
    } else {
        std::memcpy(s + 54, "FAT", 3);
        // The type "xx" gives the text "FATxx", which is none of the known types.
        std::memcpy(s + 57, type, 2);
        putLittle16(s + 22, 100);
    }
    // FAT12 and FAT16 totals below 65,536 go into the 16-bit field, so 65,526 is stored there and
    // 200,000 in the 32-bit field. FAT32 uses the 32-bit field whatever the total.
    if (total < 0x10000 && std::strcmp(type, "32") != 0)
        putLittle16(s + 19, static_cast<uint16_t>(total));
    else
        putLittle32(s + 32, total);
    s[510] = 0x55;
    s[511] = 0xAA;
    return b;
}

class VolumeChecks : public qctest::QcOnDomainDrive {
public:
    void writeBoot(const std::array<uint8_t, 512>& boot) {
        ASSERT_EQ(NT_WriteSectors(letter(), kBootAt, 1, boot.data(), 0), 0);
    }
    // A volume of this length behind an MBR, as production formats it; the start of its boot
    // sector.
    uint32_t format(uint32_t sectors, uint8_t preferFat32, const char* label = "DATA") {
        DriveDisk disk(static_cast<char>(letter()), 0, 0);
        TFormatOptions options{};
        options.PreferFat32 = preferFat32;
        options.Mbr = 1;
        options.BootSectorLabel = 1;
        uint8_t bits = 0;
        // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns
        // a value.
        EXPECT_EQ(buildTable(disk, 0, sectors, label, &bits, options, qc().Media), 0);
        // Filled in by the format just done, so it must be read after buildTable.
        return qc().Media.FormattedVolumeStart;
    }
    void copyOneFile(uint32_t volume) {
        const std::string folder = (dir_ / "content").string();
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/A.TXT") << std::string(3000, 'a');
        DriveDisk disk(static_cast<char>(letter()), 0, 0);
        CLowLevelCopy copier;
        // Takes the volume start that format returned and puts one file of 3,000 bytes on the
        // volume, enough that it no longer counts as empty.
        ASSERT_EQ(copier.MyCopyFiles(disk, volume, folder.c_str()), 0);
    }
    int checkBoot(uint32_t start, uint8_t mode, uint8_t lockPartition = 0) {
        // Starts from no error, so callers can compare ErrCode for passing cases too.
        slot().ErrCode = 0;
        return qc().CheckBootSector(letter(), start, mode, lockPartition);
    }
};

// The cluster size the formatter gives each volume, read from boot sectors of every type. Layout
// mode 25 leaves out the empty-volume check, so that no FAT has to stand behind them.
TEST_F(VolumeChecks, TheClusterSizeIsTheFormattersChoice) {
    // A setting of 0 asks for the formatter's own choice and fails with 8, a set size fails with
    // 7. FAT16 changes from 1 to 2 sectors a cluster above 65,525 sectors, FAT32 from 32 to 64 at
    // 67,108,864 sectors, which is 32 GB. With 32 asked for, 1,000,000 sectors give 31,250
    // clusters and with 16 still 62,500, too few for FAT32; 8 gives 125,000.
    struct Case {
        const char* name;
        const char* type;
        uint32_t total;
        uint8_t cluster;
        int32_t setting;
        uint16_t code;
        int result;
    } cases[] = {
        {"FAT16 of 200,000 sectors", "16", 200000, 4, 0, 0, 0},
        {"FAT16 of 200,000 sectors with 2", "16", 200000, 2, 0, 3120, 8},
        {"FAT16 of 65,525 sectors", "16", 65525, 1, 0, 0, 0},
        {"FAT16 of 65,526 sectors", "16", 65526, 2, 0, 0, 0},
        {"FAT12 of 8,000 sectors", "12", 8000, 2, 0, 0, 0},
        {"FAT12 of 8,000 sectors with 4", "12", 8000, 4, 0, 3120, 8},
        {"FAT32 of 100,000 sectors", "32", 100000, 1, 0, 0, 0},
        {"FAT32 of 1,000,000 sectors", "32", 1000000, 8, 0, 0, 0},
        {"FAT32 of 67,108,863 sectors", "32", 67108863, 32, 0, 0, 0},
        {"FAT32 of 67,108,864 sectors", "32", 67108864, 64, 0, 0, 0},
        {"FAT32 of 67,108,864 sectors with 32", "32", 67108864, 32, 0, 3120, 8},
        {"FAT32 of 100,000,000 sectors", "32", 100000000, 64, 0, 0, 0},
        {"no FAT type", "xx", 5000, 1, 0, 0, 0},
        {"set 16, FAT16 with 16", "16", 200000, 16, 16, 0, 0},
        {"set 16, FAT16 with 4", "16", 200000, 4, 16, 3120, 7},
        {"set 64, FAT32 of 67,108,864 with 64", "32", 67108864, 64, 64, 0, 0},
        // Asked for 32, the formatter halves to 8 so that the volume keeps enough clusters.
        {"set 32, FAT32 of 1,000,000 with 8", "32", 1000000, 8, 32, 0, 0},
        {"set 32, FAT32 of 1,000,000 with 32", "32", 1000000, 32, 32, 3120, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qc().ClusterSize = c.setting;
        writeBoot(bootSector(c.type, c.total, c.cluster));
        EXPECT_EQ(checkBoot(kBootAt, 25), c.result);
        EXPECT_EQ(slot().ErrCode, c.code);
    }
}

TEST_F(VolumeChecks, ABootSectorThatCannotBeReadOrHasNoSignatureFails) {
    auto boot = bootSector("16", 200000, 4);
    // Breaks the second signature byte alone; the other fields are those of a boot sector that
    // passes above.
    boot[511] = 0;
    writeBoot(boot);
    EXPECT_EQ(checkBoot(kBootAt, 25), 3);
    EXPECT_EQ(slot().ErrCode, 3117);
    // This refusal lasts for the rest of the test, so the case that needs a readable sector comes
    // first.
    refuseAll(proto::kOpRead10);
    EXPECT_EQ(checkBoot(kBootAt, 25), 1);
    EXPECT_EQ(slot().ErrCode, 3116);
}

TEST_F(VolumeChecks, AFormattedVolumeIsEmptyAndCarriesItsLabel) {
    const uint32_t volume = format(300000, 1);
    // lockPartition decides where the label is read: 0 asks the volume, 1 searches the root
    // directory. An empty label is not compared. A FAT label holds 11 characters, so in the last
    // case the X, the twelfth, is dropped and the padded "DATA" remains.
    struct Case {
        const char* name;
        const char* label;
        uint8_t lockPartition;
        uint8_t fileSystem;
        uint16_t code;
        int result;
    } cases[] = {
        {"label by the volume query", "DATA", 0, 0, 0, 0},
        {"label in the root directory", "DATA", 1, 0, 0, 0},
        {"FAT32 asked for", "DATA", 0, 2, 0, 0},
        {"no label expected", "", 0, 0, 0, 0},
        {"another label", "DATA2", 0, 0, 3123, 11},
        {"another label in the root directory", "DAT", 1, 0, 3123, 11},
        {"NA is a label like any other", "NA", 0, 0, 3123, 11},
        {"a label longer than a FAT label holds", "DATA       X", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qc().LunVolumeLabel = c.label;
        qc().LunFileSystem = c.fileSystem;
        EXPECT_EQ(checkBoot(volume, 3, c.lockPartition), c.result);
        EXPECT_EQ(slot().ErrCode, c.code);
    }
}

TEST_F(VolumeChecks, AFat16VolumeFailsAFat32SettingOnALargeLun) {
    // Formatted without the preference for FAT32, so 60,000 sectors become FAT16; the setting 2
    // asks for FAT32 and fails, the setting 1 accepts it.
    const uint32_t volume = format(60000, 0);
    qc().LunFileSystem = 2;
    EXPECT_EQ(checkBoot(volume, 3), 11);
    EXPECT_EQ(slot().ErrCode, 3124);
    qc().LunFileSystem = 1;
    EXPECT_EQ(checkBoot(volume, 3), 0);
    qc().LunFileSystem = 2;
    // The file system rule depends on the size of the LUN, which is asked of the drive. The
    // refusal returns the same 11, so the code 3175 tells it from a wrong file system.
    refuseAll(proto::kOpReadCapacity10);
    EXPECT_EQ(checkBoot(volume, 25), 11);
    EXPECT_EQ(slot().ErrCode, 3175);
}

// A volume with a file is empty for neither check unless a folder was copied into it or the
// layout mode is 25, whose volumes the comparison leaves out.
TEST_F(VolumeChecks, AVolumeWithContentIsEmptyOnlyWhereContentBelongs) {
    const uint32_t volume = format(300000, 1);
    // Both checks pass before the file is copied, so the failures in the table come from the file.
    EXPECT_EQ(qc().CheckFreeSpace(letter(), 3), 0);
    EXPECT_EQ(checkBoot(volume, 3), 0);
    copyOneFile(volume);
    struct Case {
        uint8_t mode;
        const char* folder;
        int freeSpace, bootSector;
        uint16_t freeCode, bootCode;
    } cases[] = {{3, "", 4, 6, 3119, 3119}, {21, "", 4, 6, 3119, 3119}, {25, "", 0, 0, 0, 0}, {3, "content", 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The file stays on the drive for all cases; naming a folder here is enough to make
        // content acceptable in mode 3.
        qc().LunFolder = c.folder;
        // CheckFreeSpace is called directly and needs the code cleared; checkBoot clears it by
        // itself.
        slot().ErrCode = 0;
        EXPECT_EQ(qc().CheckFreeSpace(letter(), c.mode), c.freeSpace);
        EXPECT_EQ(slot().ErrCode, c.freeCode);
        EXPECT_EQ(checkBoot(volume, c.mode), c.bootSector);
        EXPECT_EQ(slot().ErrCode, c.bootCode);
    }
}

TEST_F(VolumeChecks, TheCapacityLimitsAreMegabytesOfTheVolume) {
    format(300000, 1);  // 145 MB of clusters and a part
    // The part of a megabyte is dropped, so 145 satisfies a minimum and a maximum of 145. A
    // minimum of 146 fails with 3085 and a maximum of 144 with 3086, while 0 sets no limit on its
    // side.
    struct Case {
        uint32_t min, max;
        uint16_t code;
        int result;
    } cases[] = {{145, 145, 0, 0}, {146, 0, 3085, 5}, {0, 144, 3086, 6}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        // Packs both limits into one number for the trace: 145 and 145 show as 145145.
        SCOPED_TRACE(c.min * 1000 + c.max);
        qc().LunMinCapacity = c.min;
        qc().LunMaxCapacity = c.max;
        slot().ErrCode = 0;
        EXPECT_EQ(qc().CheckFreeSpace(letter(), 3), c.result);
        EXPECT_EQ(slot().ErrCode, c.code);
    }
}

}  // namespace
