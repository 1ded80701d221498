// The folder compares between host trees, and between a host tree and the copy on a drive.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "media/fat_format.h"
#include "media/folder_compare.h"
#include "media/image_disk.h"
#include "media/low_level_copy.h"
#include "platform/sys/clock.h"
#include "tests/media/support/image_tools.h"
#include "tests/platform/volume/image_backend.h"

using namespace media_test;

namespace {

// Builds two identical host trees for every test, so that a test makes its own change to one side
// and any difference found comes from that change. The tests with a drive leave the second tree
// aside and put an image behind letter K instead. In the results of the folder walks, 4 stands for
// a difference among the files of the top folder and 3 for one in or below a sub-folder.
class FolderCompareFixture : public ::testing::Test {
protected:
    TempFolder folder;
    plat::VirtualClock clock;
    plat::ScopedClock useClock{clock};
    // Both paths are built from folder, which therefore has to be declared before them.
    std::string source = folder.file("source");
    std::string copy = folder.file("copy");

    void SetUp() override {
        for (const std::string& root : {source, copy}) {
            writeFile(root + "/a.txt", "alpha");
            writeFile(root + "/empty", "");
            writeFile(root + "/sub/b.bin", std::string(70000, 'b'));
            writeFile(root + "/sub/deeper/c.txt", "gamma");
        }
    }
    // Clears the backend after every test, though just two install one, while the image it was
    // given is still in the folder.
    void TearDown() override { plat::storage::installBackend(nullptr); }
};

TEST_F(FolderCompareFixture, EqualTreesCompareEqualBothWays) {
    EXPECT_EQ(CompareFolderContent(source.c_str(), copy.c_str()), 0);
    EXPECT_EQ(CompareFolderSize(copy.c_str(), source.c_str()), 0);
}

TEST_F(FolderCompareFixture, ChangesFailTheWalkWithWhereTheyAre) {
    // Changes the last of 70000 bytes and keeps the length, so the content compare must read to
    // the end while the size compare still passes.
    writeFile(copy + "/sub/b.bin", std::string(69999, 'b') + "x");
    EXPECT_EQ(CompareFolderContent(source.c_str(), copy.c_str()), 3);
    EXPECT_EQ(CompareFolderSize(source.c_str(), copy.c_str()), 0) << "same size";
    EXPECT_EQ(CompareFileContent((source + "/sub/b.bin").c_str(), (copy + "/sub/b.bin").c_str()), 9);
    // The new text begins with the old one and is 8 bytes instead of 5, so the length decides.
    // b.bin still differs from the step above, yet the walk now returns 4: the top folder's file
    // is reported ahead of the sub-folder.
    writeFile(copy + "/a.txt", "alphabet");
    EXPECT_EQ(CompareFolderContent(source.c_str(), copy.c_str()), 4);
    EXPECT_EQ(CompareFolderSize(source.c_str(), copy.c_str()), 4);
    EXPECT_EQ(CompareFileContent((source + "/a.txt").c_str(), (copy + "/a.txt").c_str()), 3);
    EXPECT_EQ(CompareFileSize((source + "/a.txt").c_str(), (copy + "/a.txt").c_str()), 4);
    // The numbers belong to the single function: 3 is a missing second file here, but a different
    // length in CompareFileContent.
    EXPECT_EQ(CompareFileSize((source + "/a.txt").c_str(), (copy + "/none").c_str()), 3);
    EXPECT_EQ(CompareFileContent((source + "/none").c_str(), (copy + "/a.txt").c_str()), 2);
    EXPECT_EQ(CompareFolderContent((folder.file("none")).c_str(), copy.c_str()), 15);
    EXPECT_EQ(CompareFolderContent(nullptr, copy.c_str()), 1);
}

TEST_F(FolderCompareFixture, MissingSubFolderFails) {
    std::filesystem::remove_all(copy + "/sub");
    EXPECT_EQ(CompareFolderContent(source.c_str(), copy.c_str()), 3);
}

TEST_F(FolderCompareFixture, ExtraDestinationFilesAndTheSkippedNameAreNotReported) {
    writeFile(copy + "/only-on-drive.txt", "extra");
    // Exists in the source alone, so without the exception for this name the walk would fail on a
    // missing destination file.
    writeFile(source + "/sub/kvtdb.XML", "database");
    EXPECT_EQ(CompareFolderContent(source.c_str(), copy.c_str()), 0);
    EXPECT_EQ(CompareFolderSize(source.c_str(), copy.c_str()), 0);
}

TEST_F(FolderCompareFixture, EmptyFilesCompareEqualWithoutBeingOpened) {
    writeFile(source + "/locked", "");
    writeFile(copy + "/locked", "");
    // With no permissions left on one file, an attempt to open it would normally fail; a result of
    // 0 means the two zero sizes settled the compare.
    std::filesystem::permissions(copy + "/locked", std::filesystem::perms::none);
    EXPECT_EQ(CompareFileContent((source + "/locked").c_str(), (copy + "/locked").c_str()), 0);
}

TEST_F(FolderCompareFixture, HostTreeAgainstItsCopyOnADrive) {
    const std::string image = makeImage(folder.file("drive.img"), 100000);
    ImageDisk disk(image);
    TFormatOptions o{};
    o.Mbr = 1;
    TMediaSlot slot;
    uint8_t bits = 0;
    ASSERT_EQ(buildTable(disk, 0, 100000, "QC", &bits, o, slot), 0);
    CLowLevelCopy copier;
    ASSERT_EQ(copier.MyCopyFiles(disk, slot.FormattedVolumeStart, source.c_str()), 0);
    // Installed after the format and the copy, so that letter K shows the finished volume of the
    // same image file.
    plat::storage::installBackend(std::make_unique<ImageBackend>('K', image));

    EXPECT_EQ(CompareFolderContent(source.c_str(), "K:"), 0);
    EXPECT_EQ(CompareFolderSize("K:", source.c_str()), 0);

    // Changes the host side this time and keeps 5 bytes, so the following size compare fails
    // because of new.txt and not because of this file.
    writeFile(source + "/sub/deeper/c.txt", "gammA");
    EXPECT_EQ(CompareFolderContent(source.c_str(), "K:"), 3);
    writeFile(source + "/new.txt", "new");
    EXPECT_EQ(CompareFolderSize(source.c_str(), "K:"), 4);
}

// A drive folder whose first cluster is the FAT32 root's holds itself: the walk of the drive ends
// where Windows' path limit would end it, with the compare's result.
TEST_F(FolderCompareFixture, ADriveFolderThatHoldsItselfEndsTheWalk) {
    const std::string image = makeImage(folder.file("loop.img"), 140000);
    ASSERT_EQ(run("mkfs.fat -F 32 " + quote(image)).status, 0);
    ASSERT_EQ(run("mmd -i " + quote(image) + " ::/LOOP").status, 0);
    const std::vector<uint8_t> boot = readSectors(image, 0, 1);
    // The volume starts at sector 0, so the data area begins after the reserved sectors (offset
    // 14) and the FATs (count at 16, size at 36). The root is expected there, in cluster 2.
    const uint32_t rootSector = le16(&boot[14]) + boot[16] * le32(&boot[36]);
    std::vector<uint8_t> root = readSectors(image, rootSector, 1);
    // Steps through the 16 directory entries of 32 bytes in this sector, comparing the
    // space-padded 11-byte short name; reaching 512 means that the entry was not found.
    size_t at = 0;
    while (at < 512 && std::memcmp(&root[at], "LOOP       ", 11) != 0) at += 32;
    ASSERT_LT(at, 512u);
    // The first cluster of an entry is split: high half at 20, low half at 26, both little-endian.
    // Setting it to 2 points LOOP back at the root.
    root[at + 20] = root[at + 21] = 0;
    root[at + 26] = 2;
    root[at + 27] = 0;
    std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(std::streamoff(rootSector) * 512);
    out.write(reinterpret_cast<const char*>(root.data()), 512);
    // Flushes the changed sector to the file before the backend reads it.
    out.close();
    plat::storage::installBackend(std::make_unique<ImageBackend>('K', image));

    EXPECT_EQ(CompareFolderSize("K:", (folder.file("empty")).c_str()), 3);
}

}  // namespace
