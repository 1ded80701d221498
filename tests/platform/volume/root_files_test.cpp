// The root-folder file writer on images that mkfs.fat made: what it writes must pass fsck.fat -n
// and read back through a fresh read-only view, with the free count and FSInfo in step.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/volume/fat_entries.h"
#include "platform/volume/root_files.h"
#include "tests/media/support/image_tools.h"
#include "tests/platform/volume/image_store.h"

using namespace media_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Multiples of 7 repeat every 256 bytes, which would make all sectors alike. The i / 511 term
// shifts the pattern, so byte 512 is seed + 1 where byte 0 is seed, and a sector written to the
// wrong place shows.
Bytes dataOf(size_t size, uint32_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 7 + seed + i / 511);
    return data;
}

// Each test formats its own image in a temporary folder, writes through files() and checks through
// view() and the outside tools.
class RootFiles : public ::testing::Test {
protected:
    TempFolder folder;
    std::string image = folder.file("volume.img");

    void format(uint64_t sectors, const std::string& options) {
        makeImage(image, sectors);
        ASSERT_EQ(run("mkfs.fat " + options + " -n 'TEST VOL' " + quote(image)).status, 0);
    }
    std::unique_ptr<plat::volume::RootFolderFiles> files() {
        return plat::volume::RootFolderFiles::open(std::make_shared<ImageStore>(image));
    }
    // Opens the image anew at each call, so what it shows has reached the file and does not come
    // from the writer's memory.
    std::unique_ptr<plat::volume::FatView> view() { return plat::volume::FatView::open(std::make_shared<ImageStore>(image)); }
    uint64_t clusterBytes() {
        auto v = view();
        return uint64_t(v->info().sectorsPerCluster) * v->info().bytesPerSector;
    }
    // fsck.fat finds nothing to mend, every FAT copy is the same, and FSInfo (FAT32) counts what
    // the FAT counts.
    void expectClean(const char* when) {
        CommandResult fsck = run("fsck.fat -n " + quote(image));
        EXPECT_EQ(fsck.status, 0) << when << ":\n" << fsck.output;
        auto v = view();
        ASSERT_TRUE(v) << when;
        const Bytes boot = readSectors(image, 0, 1);
        // The 16-bit FAT length at offset 22 is zero on FAT32, which keeps a 32-bit one at 36.
        // Offset 14 holds the reserved sectors, which is where the first FAT starts, and offset 16
        // the number of FATs.
        const uint32_t fatSectors = le16(&boot[22]) ? le16(&boot[22]) : le32(&boot[36]);
        const Bytes first = readSectors(image, le16(&boot[14]), fatSectors);
        for (uint32_t copy = 1; copy < boot[16]; ++copy)
            EXPECT_EQ(readSectors(image, le16(&boot[14]) + copy * fatSectors, fatSectors), first) << when << ": FAT " << copy;
        if (v->info().fatBits == 32) {
            const Bytes boot = readSectors(image, 0, 1);
            // Offset 48 of a FAT32 boot sector is the number of the FSInfo sector, whose free
            // cluster count is at 488.
            const Bytes fsInfo = readSectors(image, le16(&boot[48]), 1);
            EXPECT_EQ(le32(&fsInfo[488]), v->info().freeClusters) << when;
        }
    }
    void expectFile(const std::string& name, const Bytes& data) {
        auto content = view()->readFile(name);
        ASSERT_TRUE(content) << name;
        EXPECT_EQ(*content, data) << name;
    }
};

// The options force the FAT type, and bits is what the view must then find; the name becomes the
// test's suffix.
struct Kind {
    const char* name;
    uint64_t sectors;
    const char* mkfs;
    int bits;
};

class EveryFatKind : public RootFiles, public ::testing::WithParamInterface<Kind> {};

TEST_P(EveryFatKind, WriteReadDeleteAndWriteAgainKeepTheVolumeClean) {
    format(GetParam().sectors, GetParam().mkfs);
    const uint64_t cluster = clusterBytes();
    const uint64_t free0 = view()->info().freeClusters;
    ASSERT_EQ(view()->info().fatBits, GetParam().bits);
    struct File {
        std::string name;
        Bytes data;
    };
    // The sizes cover the edges of the cluster count: nothing, one byte, exactly one cluster, and
    // ten clusters with a rest.
    std::vector<File> written = {{"TF000000", {}},
                                 {"TF000001", dataOf(1, 1)},
                                 {"TF000002", dataOf(cluster, 2)},
                                 {"TF000003", dataOf(10 * cluster + 7, 3)},
                                 {"lower.txt", dataOf(3000, 4)}};
    uint64_t used = 0;
    {
        auto f = files();
        ASSERT_TRUE(f);
        for (const File& w : written) {
            ASSERT_TRUE(f->writeFile(w.name, w.data.data(), w.data.size())) << w.name;
            // Rounds up to whole clusters: 10 * cluster + 7 bytes take 11, one full cluster takes
            // 1 and the empty file takes none.
            used += (w.data.size() + cluster - 1) / cluster;
            EXPECT_EQ(f->info().freeClusters, free0 - used);
        }
        // Larger than the file, so the returned count has to be the file's size and not the
        // buffer's.
        Bytes back(20 * cluster);
        EXPECT_EQ(f->readFile("\\TF000003", back.data(), back.size()), written[3].data.size());
        EXPECT_TRUE(std::equal(written[3].data.begin(), written[3].data.end(), back.begin()));
    }
    expectClean("after the writes");
    EXPECT_EQ(view()->info().freeClusters, free0 - used);
    for (const File& w : written) expectFile(w.name, w.data);
    EXPECT_EQ(view()->find("lower.txt")->name, "lower.txt") << "the case bits of an all-lower-case name";

    // A freed cluster is the next one taken; a file made anew gives up its old clusters.
    {
        auto f = files();
        const uint32_t freed = view()->find("TF000002")->firstCluster;
        ASSERT_TRUE(f->deleteFile("TF000002"));
        EXPECT_FALSE(f->deleteFile("TF000002"));
        // Half a cluster of data needs just one cluster, so the file's first cluster tells where
        // the search for a free one began.
        const Bytes one = dataOf(cluster / 2, 9);
        ASSERT_TRUE(f->writeFile("TF000004", one.data(), one.size()));
        EXPECT_EQ(view()->find("TF000004")->firstCluster, freed);
        const Bytes shorter = dataOf(cluster + 1, 8);
        ASSERT_TRUE(f->writeFile("TF000003", shorter.data(), shorter.size()));
        written[3].data = shorter;
        // TF000002 gives back 1 cluster and TF000004 takes 1. TF000003 gives back 11 and takes 2.
        // Together that is 9 more free clusters than after the first writes.
        EXPECT_EQ(f->info().freeClusters, free0 - used + 10 - 1);
    }
    expectClean("after a delete and a file made anew");
    expectFile("TF000003", written[3].data);
    EXPECT_FALSE(view()->find("TF000002"));

    // More than the free clusters: the write fails, the file stays empty and takes nothing.
    {
        auto f = files();
        const uint64_t free = f->info().freeClusters;
        const Bytes tooBig((free + 1) * cluster, 0x5A);
        EXPECT_FALSE(f->writeFile("TF000005", tooBig.data(), tooBig.size()));
        EXPECT_EQ(f->info().freeClusters, free);
        // The directory entry of the failed write remains, which is why TF000005 is also among the
        // files deleted below.
        EXPECT_EQ(view()->find("TF000005")->size, 0u);
        const Bytes exact(free * cluster, 0xA5);
        ASSERT_TRUE(f->writeFile("TF000006", exact.data(), exact.size())) << "exactly the free space";
        EXPECT_EQ(view()->info().freeClusters, 0u);
        // The writer is still open here, so the FATs, FSInfo and directory must be complete on the
        // image after each write and not only when it closes.
        expectClean("on a full volume");
        for (const char* name : {"TF000000", "TF000001", "TF000003", "TF000004", "TF000005", "TF000006", "lower.txt"})
            EXPECT_TRUE(f->deleteFile(name)) << name;
    }
    expectClean("after deleting everything");
    EXPECT_EQ(view()->info().freeClusters, free0);
    auto root = view()->list("");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryFatKind,
                         ::testing::Values(Kind{"Fat12", 8000, "-F 12", 12}, Kind{"Fat16", 70000, "-F 16 -s 4", 16},
                                           Kind{"Fat32", 140000, "-F 32 -s 1", 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RootFiles, OnlyShortNamesOfTheRootFolderAreTaken) {
    format(8000, "-F 12");
    auto f = files();
    const Bytes data = dataOf(10, 1);
    // In turn: no name, a base over eight characters, an extension over three, mixed case, a
    // folder, two dots, a space and no base. Each would need a long name, another folder or has no
    // valid short form.
    for (const char* name : {"", "LONGFILENAME", "NAME.TEXT", "Mixed.txt", "SUB\\FILE", "A.B.C", "SP ACE", ".TXT"})
        EXPECT_FALSE(f->writeFile(name, data.data(), data.size())) << "'" << name << "'";
    EXPECT_TRUE(f->writeFile("OK_1.BIN", data.data(), data.size()));
    expectClean("after the refusals");
    // Only the accepted file is listed, so a refused name leaves no entry behind.
    EXPECT_EQ(view()->list("")->size(), 1u);
}

TEST_F(RootFiles, AFullFixedRootTakesNoMoreFiles) {
    format(8000, "-F 12 -r 16");
    auto f = files();
    const Bytes data = dataOf(100, 1);
    // The bound of 40 ends the loop should the root never report that it is full.
    int made = 0;
    while (made < 40 && f->writeFile("F" + std::to_string(made), data.data(), data.size())) ++made;
    EXPECT_EQ(made, 15) << "sixteen entries, one of them the label";
    expectClean("with a full root");
}

TEST_F(RootFiles, AFat32RootGrowsAndKeepsItsClusters) {
    format(140000, "-F 32 -s 1");  // a root cluster of 16 entries
    const uint64_t free0 = view()->info().freeClusters;
    auto f = files();
    const Bytes data = dataOf(700, 3);
    // Forty files and the label are 41 entries. At 16 entries to a cluster of 512 bytes they need
    // three root clusters, two more than the formatter made.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(f->writeFile("G" + std::to_string(i), data.data(), data.size())) << i;
    expectClean("with a grown root");
    EXPECT_EQ(view()->list("")->size(), 40u);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(f->deleteFile("G" + std::to_string(i))) << i;
    expectClean("after deleting");
    EXPECT_EQ(view()->info().freeClusters, free0 - 2) << "two more root clusters stay";
}

TEST_F(RootFiles, DeletingAFileWithALongNameTakesItsLongNameEntriesToo) {
    format(8000, "-F 12");
    // The long name is put there by mcopy, since the writer itself takes only short names.
    writeFile(folder.file("Some Long Name.txt"), "long name");
    ASSERT_EQ(run("mcopy -i " + quote(image) + " " + quote(folder.file("Some Long Name.txt")) + " ::/").status, 0);
    auto entry = view()->find("Some Long Name.txt");
    ASSERT_TRUE(entry);
    // Deleted by its short name, so the writer must find the long-name entries that stand before
    // the short one; left behind, they would be orphans.
    ASSERT_TRUE(files()->deleteFile(entry->shortName));
    expectClean("after deleting the long-named file");
    EXPECT_TRUE(view()->list("")->empty());
}

}  // namespace
