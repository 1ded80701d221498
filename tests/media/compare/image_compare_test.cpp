// The QC image compares: a drive that holds an image compares equal, also where it differs in
// the skipped bytes, and fails on any other changed byte.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "media/fat_format.h"
#include "media/image_compare.h"
#include "media/image_disk.h"
#include "media/low_level_copy.h"
#include "platform/sys/clock.h"
#include "tests/media/support/image_tools.h"
#include "tests/media/support/memory_disk.h"

using namespace media_test;

namespace {

// Supplies the images and drives that the compare tests run on. A test makes an image file in the
// temporary folder, loads it into a MemoryDisk with driveWith, flips bytes of the drive in place
// and compares again. Undoing a flip with the same XOR lets one drive serve several cases, so the
// order of flip, compare and undo matters. The returned code tells where the compare stopped,
// `error` what kind of failure it was.
class CompareFixture : public ::testing::Test {
protected:
    TempFolder folder;
    plat::VirtualClock clock;
    // Must stay declared after `clock`: members are built in this order and destroyed in reverse,
    // so the clock outlives its use here.
    plat::ScopedClock useClock{clock};
    uint16_t error = 0;

    // A removable image: formatted, with a few files, `sectors` long.
    std::string removableImage(uint32_t sectors, uint8_t preferFat32, uint32_t mbr) {
        const std::string image = makeImage(folder.file("source.img"), sectors);
        ImageDisk disk(image);
        TFormatOptions o{};
        o.PreferFat32 = preferFat32;
        o.Mbr = mbr;
        o.BootSectorLabel = 1;
        TMediaSlot slot;
        uint8_t bits = 0;
        EXPECT_EQ(buildTable(disk, 0, sectors, "IMAGE", &bits, o, slot), 0);
        writeFile(folder.file("tree/A FILE.TXT"), std::string(40000, 'a'));
        writeFile(folder.file("tree/SUB/B.BIN"), std::string(5000, 'b'));
        CLowLevelCopy copier;
        EXPECT_EQ(copier.MyCopyFiles(disk, slot.FormattedVolumeStart, (folder.file("tree")).c_str()), 0);
        return image;
    }

    // A drive holding the image, a little larger than it.
    static MemoryDisk driveWith(const std::string& image, uint32_t extraSectors = 64) {
        std::ifstream in(image, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The division drops a part sector at the end, whose bytes then land in the extra sectors:
        // 100000 bytes give 195 sectors plus 64, and the last 160 bytes lie in the first extra
        // one. With extraSectors 0 the image must be whole sectors, or the copy below would run
        // past the drive.
        MemoryDisk drive(uint32_t(bytes.size() / 512) + extraSectors);
        std::copy(bytes.begin(), bytes.end(), drive.bytes.begin());
        return drive;
    }
};

struct ByteChange {
    const char* name;
    uint8_t preferFat32;
    uint32_t mbr;
    // Where the byte lies: a sector found from the drive's layout and an offset in it.
    enum Where { kSector0, kBoot, kFirstRootEntry, kFileData } where;
    // Counted from the start of the chosen place, so 32 * 3 + 18 in the root is byte 18 of its
    // fourth 32-byte record.
    uint32_t offset;
    int expected;
};

class RemovableCompare : public CompareFixture, public ::testing::WithParamInterface<ByteChange> {};

TEST_P(RemovableCompare, ChangedByte) {
    const ByteChange& c = GetParam();
    const uint32_t sectors = c.preferFat32 ? 0x30000 : 60000;
    const std::string image = removableImage(sectors, c.preferFat32, c.mbr);
    MemoryDisk drive = driveWith(image);
    // The unchanged pair must compare equal first; otherwise a failure below could not be put down
    // to the changed byte.
    ASSERT_EQ(compareSourceImageRM(drive, image.c_str(), &error), 0) << error;

    const uint8_t* mbr = drive.bytes.data();
    // The first partition entry starts at 446 and its first sector number lies 8 bytes in, hence
    // 454.
    const uint32_t volume = c.mbr ? le32(mbr + 454) : 0;
    const uint8_t* boot = drive.bytes.data() + volume * 512;
    const bool fat32 = le16(boot + 22) == 0;
    const uint32_t fatEnd = volume + le16(boot + 14) + boot[16] * (fat32 ? le32(boot + 36) : le16(boot + 22));
    // Sixteen 32-byte entries fill a sector, so 512 entries take 32 sectors. FAT32 has the entry
    // count 0, and its data area starts right at fatEnd.
    const uint32_t rootSectors = le16(boot + 17) / 16;
    size_t at = 0;
    switch (c.where) {
        case ByteChange::kSector0:
            at = c.offset;
            break;
        case ByteChange::kBoot:
            at = size_t(volume) * 512 + c.offset;
            break;
        case ByteChange::kFirstRootEntry:
            // On FAT32 this is the first sector of cluster 2, so those rows rely on the root
            // directory starting in that cluster.
            at = size_t(fatEnd) * 512 + c.offset;
            break;
        case ByteChange::kFileData:
            at = size_t(fatEnd + rootSectors) * 512 + boot[13] * 512 * 3 + c.offset;
            break;
    }
    drive.bytes[at] ^= 0x5A;
    error = 0;
    EXPECT_EQ(compareSourceImageRM(drive, image.c_str(), &error), c.expected);
    EXPECT_EQ(error, c.expected == 0 ? 0 : kErrCompareImage);
}

// Bytes 43 to 53 of the boot sector are the FAT12/16 label. The rows at 45 and 50 expect a change
// there to be skipped on FAT16 and FAT32 alike, whereas byte 75, in FAT32's own label field,
// counts as a difference. In a root entry, bytes 18 and 19 are the last access date. The code
// depends on the place: a changed name gives 17 on FAT16 and 20 on FAT32, changed file data 25 on
// both.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RemovableCompare,
    ::testing::Values(ByteChange{"MbrDiskSignature", 0, 1, ByteChange::kSector0, 441, 0},
                      ByteChange{"MbrBootCode", 0, 1, ByteChange::kSector0, 100, 12},
                      ByteChange{"Fat16Label", 0, 0, ByteChange::kBoot, 45, 0},
                      ByteChange{"Fat16Serial", 0, 0, ByteChange::kBoot, 40, 14},
                      ByteChange{"Fat16BootCode", 0, 1, ByteChange::kBoot, 200, 15},
                      ByteChange{"Fat32LabelBytes", 1, 0, ByteChange::kBoot, 75, 15},
                      ByteChange{"Fat32OldLabelBytes", 1, 0, ByteChange::kBoot, 50, 0},
                      ByteChange{"RootLastAccess", 0, 1, ByteChange::kFirstRootEntry, 32 * 3 + 18, 0},
                      ByteChange{"RootName", 0, 1, ByteChange::kFirstRootEntry, 32 * 3 + 1, 17},
                      ByteChange{"Fat32RootLastAccess", 1, 1, ByteChange::kFirstRootEntry, 32 * 3 + 19, 0},
                      ByteChange{"Fat32RootName", 1, 1, ByteChange::kFirstRootEntry, 32 * 3 + 2, 20},
                      ByteChange{"FileData", 0, 1, ByteChange::kFileData, 7, 25},
                      ByteChange{"Fat32FileData", 1, 0, ByteChange::kFileData, 7, 25}),
    [](const ::testing::TestParamInfo<ByteChange>& info) { return std::string(info.param.name); });

// A FAT32 root directory whose cluster chain loops (3, 4, 3, ...) on a volume that claims 2^32
// sectors: found within the clusters a directory can fill, not after every cluster claimed.
TEST_F(CompareFixture, Fat32RootChainThatLoopsFailsWithoutWalkingTheClaimedVolume) {
    // Sector 0 is the boot sector, sector 1 the FAT, and sectors 2 to 4 are clusters 2 to 4, so
    // both clusters of the loop lie inside the image.
    std::vector<uint8_t> bytes(5 * 512, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    };
    bytes[0] = 0xEB;
    bytes[12] = 2;   // 512 bytes per sector
    bytes[13] = 1;   // sectors per cluster
    bytes[14] = 1;   // reserved sectors
    bytes[16] = 1;   // FATs
    // The total sector count, far beyond the five in the image; a walk bounded only by it would go
    // round the loop billions of times.
    put32(32, 0xFFFFFFFF);
    put32(36, 1);    // sectors per FAT
    put32(44, 3);    // root cluster
    std::memcpy(&bytes[82], "FAT32   ", 8);
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    put32(512 + 3 * 4, 4);
    put32(512 + 4 * 4, 3);
    const std::string image = folder.file("loop.img");
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Drive and image hold the same bytes, so the failure can come only from the chain.
    MemoryDisk drive = driveWith(image);
    EXPECT_EQ(compareSourceImageRM(drive, image.c_str(), &error), 24);
    EXPECT_EQ(error, kErrFatInformation);
}

// 100000 bytes are three pieces of 32768 and a last one of 1696, which is why a difference gives
// 13 near the start and 15 at byte 99999.
TEST_F(CompareFixture, RawImageComparesEveryByteItHas) {
    const std::string image = folder.file("cd.iso");
    writeFile(image, std::string(100000, 'r'));
    MemoryDisk drive = driveWith(image);
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 0, &error), 0);
    // Byte 441 belongs to the disk signature, which the removable compare skips; the raw compare
    // counts it.
    drive.bytes[441] ^= 1;
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 0, &error), 13);
    EXPECT_EQ(error, kErrCompareImage);
    drive.bytes[441] ^= 1;
    drive.bytes[99999] ^= 1;
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 0, &error), 15);
    drive.bytes[99999] ^= 1;
    drive.bytes[100000] ^= 1;
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 0, &error), 0) << "beyond the image";
    EXPECT_EQ(compareSourceImageRaw(drive, (folder.file("none")).c_str(), 0, &error), 10);
    EXPECT_EQ(error, kErrImageFile);
    drive.failCapacity = true;
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 0, &error), 2);
    EXPECT_EQ(error, kErrReadCapacity);
    // The capacity read still fails here, so code 1 shows that the null error pointer is checked
    // ahead of it.
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 0, nullptr), 1);
}

// A raw image of nine whole pieces of 32 KB and a last one of 5,088 bytes, no piece like its
// neighbours: the image is read 256 KB at a time and the drive a piece at a time, so the places
// below lie on both sides of those reads.
constexpr uint32_t kRawBytes = 300000;
constexpr uint32_t kLastPiece = 9 * 32768;

struct RawChange {
    const char* name;
    int64_t flip;        // byte of the drive changed, or -1
    int64_t unreadable;  // sector the drive cannot read, or -1
    int expected;
    uint16_t error;
};

class RawCompare : public CompareFixture, public ::testing::WithParamInterface<RawChange> {};

TEST_P(RawCompare, FirstFailureOfThePieces) {
    const RawChange& c = GetParam();
    const std::string image = folder.file("raw.img");
    std::string bytes(kRawBytes, 0);
    // 32768 * 7 is a multiple of 256, so i * 7 alone would repeat in every piece. Adding the piece
    // number makes the pieces start with 0, 1, 2 and so on, and a piece compared with its
    // neighbour's bytes shows up.
    for (uint32_t i = 0; i < kRawBytes; ++i) bytes[i] = char(i * 7 + i / 32768);
    writeFile(image, bytes);
    MemoryDisk drive = driveWith(image);
    if (c.flip >= 0) drive.bytes[size_t(c.flip)] ^= 0x10;
    if (c.unreadable >= 0)
        drive.failIf = [&](const MemoryDisk::Transfer& t) { return t.lba <= c.unreadable && c.unreadable < t.lba + t.count; };
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 0, &error), c.expected);
    EXPECT_EQ(error, c.error);
}

// Whole pieces give 12 for a failed read and 13 for a difference, the last piece 14 and 15. Sector
// 64 + 5 is in the second piece, which spans sectors 64 to 127. Where a row has both failures, the
// difference lies in the earlier piece and must be the one reported. Byte 300000 shares sector 585
// with the end of the image and still does not count.
INSTANTIATE_TEST_SUITE_P(
    Places, RawCompare,
    ::testing::Values(RawChange{"Equal", -1, -1, 0, 0},
                      RawChange{"FirstByteOfASecondPiece", 32768, -1, 13, kErrCompareImage},
                      RawChange{"LastByteOfAPair", 65535, -1, 13, kErrCompareImage},
                      RawChange{"LastByteOfAnImageRead", 262143, -1, 13, kErrCompareImage},
                      RawChange{"FirstByteAfterAnImageRead", 262144, -1, 13, kErrCompareImage},
                      RawChange{"LastWholePiece", kLastPiece - 1, -1, 13, kErrCompareImage},
                      RawChange{"FirstByteOfTheLastPiece", kLastPiece, -1, 15, kErrCompareImage},
                      RawChange{"LastImageByte", kRawBytes - 1, -1, 15, kErrCompareImage},
                      RawChange{"BeyondTheImage", kRawBytes, -1, 0, 0},
                      RawChange{"UnreadableSecondPiece", -1, 64 + 5, 12, kErrFlashRead},
                      RawChange{"DifferenceBeforeAnUnreadablePiece", 100, 64 + 5, 13, kErrCompareImage},
                      RawChange{"UnreadableLastPiece", -1, kLastPiece / 512 + 1, 14, kErrFlashRead},
                      RawChange{"DifferenceBeforeTheUnreadableLastPiece", kLastPiece - 1, kLastPiece / 512 + 1, 13,
                                kErrCompareImage}),
    [](const ::testing::TestParamInfo<RawChange>& info) { return std::string(info.param.name); });

// A drive that reports success for a transfer but sends only its first sector, there where the
// image's bytes repeat: the bytes it did not send never compare as the piece before them.
class ShortAnswerDisk : public MemoryDisk {
public:
    using MemoryDisk::MemoryDisk;
    uint32_t shortAt = 0;  // the transfer holding this sector answers short

    int read(uint32_t lba, uint32_t count, void* buffer) override {
        if (lba > shortAt || shortAt >= lba + count) return MemoryDisk::read(lba, count, buffer);
        log.push_back({false, lba, count});
        // The rest of the buffer stays as the caller left it, while the result says success. Bytes
        // of the previous piece left there would match the image, as both are all 'r'.
        std::memcpy(buffer, bytes.data() + size_t(lba) * 512, 512);
        return 0;
    }
};

TEST_F(CompareFixture, RawImageFailsOnADriveThatAnswersShort) {
    const std::string image = folder.file("same.img");
    writeFile(image, std::string(kRawBytes, 'r'));
    // These are sectors 192, 257 and 578: the first of the fourth piece, the second of the fifth
    // and the third of the last piece, which starts at 576 and so expects 15.
    for (uint32_t sector : {64u * 3, 64u * 4 + 1, kLastPiece / 512 + 2}) {
        ShortAnswerDisk drive(kRawBytes / 512 + 64);
        std::fill(drive.bytes.begin(), drive.bytes.begin() + kRawBytes, 'r');
        drive.shortAt = sector;
        error = 0;
        EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 0, &error), sector < kLastPiece / 512 ? 13 : 15) << sector;
        EXPECT_EQ(error, kErrCompareImage);
    }
}

// The last piece is read in whole blocks of the drive: blocks of three sectors round a piece of
// 64 sectors up past 32 KB; blocks longer than one transfer are refused as the drive would.
TEST_F(CompareFixture, RawImageLastPieceInWholeBlocks) {
    const std::string image = folder.file("blocks.img");
    writeFile(image, std::string(32700, 'b'));
    // 32700 bytes need 64 sectors; in blocks of three that becomes 66 sectors, or 33792 bytes,
    // more than a 32 KB buffer holds.
    MemoryDisk threes(200, 1536);
    std::fill(threes.bytes.begin(), threes.bytes.begin() + 32700, 'b');
    EXPECT_EQ(compareSourceImageRaw(threes, image.c_str(), 0, &error), 0) << error;
    ASSERT_EQ(threes.log.size(), 1u);
    EXPECT_EQ(threes.log[0].count, 66u);
    // A block of 256 sectors fails with the read code of the last piece, and the empty log shows
    // that no transfer was tried.
    MemoryDisk large(1024, 256 * 512);
    std::fill(large.bytes.begin(), large.bytes.begin() + 32700, 'b');
    EXPECT_EQ(compareSourceImageRaw(large, image.c_str(), 0, &error), 14);
    EXPECT_EQ(error, kErrFlashRead);
    EXPECT_TRUE(large.log.empty());
}

TEST_F(CompareFixture, FloppyImageShorterThanTheDeviceFailsBeforeReadingIt) {
    const std::string image = folder.file("floppy.img");
    // One sector short of 2880, so the size alone decides and no byte of the drive is needed.
    writeFile(image, std::string(2880 * 512 - 512, 'f'));
    MemoryDisk drive(2880);
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 1, &error), 4);
    EXPECT_EQ(error, kErrReadImage);
    EXPECT_TRUE(drive.log.empty());
}

TEST_F(CompareFixture, FloppyImageSkipsLabelAndLastAccessDates) {
    const std::string image = makeImage(folder.file("floppy.img"), 2880);
    {
        ImageDisk disk(image);
        TFormatOptions o{};
        o.BootSectorLabel = 1;
        TMediaSlot slot;
        uint8_t bits = 0;
        ASSERT_EQ(buildTable(disk, 0, 2880, "FLOPPY", &bits, o, slot), 0);
    }
    MemoryDisk drive = driveWith(image, 0);
    drive.bytes[45] ^= 1;
    // 9728 is sector 19, where the root directory starts, and byte 18 of its first entry is in the
    // last access date. This change and the one at 45 stay in place for the rest of the test.
    drive.bytes[9728 + 18] ^= 1;
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 1, &error), 0);
    drive.bytes[9728 + 17] ^= 1;
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 1, &error), 8);
    drive.bytes[9728 + 17] ^= 1;
    // 0x6600 is sector 51, 32 sectors after the root's start; a difference there gives 9 instead
    // of 8.
    drive.bytes[0x6600 + 5] ^= 1;
    EXPECT_EQ(compareSourceImageRaw(drive, image.c_str(), 1, &error), 9);
}

TEST_F(CompareFixture, FileAgainstConsecutiveSectors) {
    const std::string file = folder.file("hidden.bin");
    writeFile(file, std::string(40000, 'h'));
    MemoryDisk drive(200);
    // Sector 16 is byte 8192. The file is one full 32768 bytes and a rest of 7232, so a changed
    // last byte gives 8 and a changed first byte 6.
    std::fill(drive.bytes.begin() + 16 * 512, drive.bytes.begin() + 16 * 512 + 40000, 'h');
    EXPECT_EQ(compareFileToDevSectors(drive, file.c_str(), 16, &error), 0);
    drive.bytes[16 * 512 + 39999] = 'x';
    EXPECT_EQ(compareFileToDevSectors(drive, file.c_str(), 16, &error), 8);
    drive.bytes[16 * 512 + 39999] = 'h';
    drive.bytes[16 * 512] = 'x';
    EXPECT_EQ(compareFileToDevSectors(drive, file.c_str(), 16, &error), 6);
    EXPECT_EQ(compareFileToDevSectors(drive, (folder.file("none")).c_str(), 16, &error), 3);
}

TEST_F(CompareFixture, RegionCompareRefusesSmallBuffers) {
    const std::string file = folder.file("f");
    writeFile(file, std::string(512, 0));
    HostImageFile image(file.c_str());
    MemoryDisk drive(8);
    uint8_t a[512], b[512];
    // 32767 is one byte short of 32 KB and is refused even for a single sector, which would fit. A
    // count of 0 succeeds with the same size.
    EXPECT_EQ(compareDevImageFile(&image, drive, 0, 1, a, b, 32767, 1, &error), 1);
    EXPECT_EQ(error, kErrSoftware);
    EXPECT_EQ(compareDevImageFile(&image, drive, 0, 0, a, b, 32767, 1, &error), 0);
    std::vector<uint8_t> big(32768);
    EXPECT_EQ(compareRootDirEntries(&image, drive, 0, 129, big.data(), big.data(), 32768, 1, &error), 240);
}

TEST_F(CompareFixture, BootSectorCompareSkipsTheDiskSignature) {
    std::vector<uint8_t> a(512, 1), b(512, 1);
    b[440] = b[443] = 9;
    EXPECT_EQ(myBootSectormemcmp(a.data(), b.data(), 512), 0u);
    b[444] = 9;
    // A difference is returned as its position counted from 1, so that 0 can mean equal: byte 444
    // gives 445, and the plain compare gives 441 for byte 440.
    EXPECT_EQ(myBootSectormemcmp(a.data(), b.data(), 512), 445u);
    EXPECT_EQ(CompareBytes(a.data(), b.data(), 512), 441u);
}

TEST_F(CompareFixture, RootDirectoryLabel) {
    struct Case {
        const char* first;  // 11 name bytes of entry 0
        uint8_t attribute;
        const char* expected;
    };
    // Attribute 0x28 is the label bit 0x08 with the archive bit 0x20. Padding spaces at the end
    // are dropped, while those inside the name stay.
    const Case cases[] = {{"MY LABEL   ", 0x28, "MY LABEL"},
                          {"\0\0\0\0\0\0\0\0\0\0\0", 0, ""},
                          {"\xE5OLD    TXT", 0x20, "\xE5OLD    TXT"}};
    for (const Case& c : cases) {
        std::vector<uint8_t> root(32 * 32, 0);
        std::memcpy(root.data(), c.first, 11);
        root[11] = c.attribute;
        char label[12] = {};
        EXPECT_EQ(GetRootDirVolumeLabel(root.data(), label), 0);
        EXPECT_STREQ(label, c.expected);
    }
    // All 32 entries are in use and none has the label attribute, so the search finds nothing and
    // returns 2.
    std::vector<uint8_t> full(32 * 32, 'F');
    for (int i = 0; i < 32; ++i) full[i * 32 + 11] = 0x20;
    char label[12] = {};
    EXPECT_EQ(GetRootDirVolumeLabel(full.data(), label), 2);
    EXPECT_EQ(GetRootDirVolumeLabel(nullptr, label), 1);
}

}  // namespace
