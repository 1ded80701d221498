// The folder copier on formatted images, read back with mtools and checked with fsck.fat.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "media/fat_format.h"
#include "media/image_disk.h"
#include "media/low_level_copy.h"
#include "media/source_cache.h"
#include "platform/sys/clock.h"
#include "tests/media/support/image_tools.h"
#include "tests/media/support/memory_disk.h"

using namespace media_test;

namespace {

// A volume of `size` sectors in an image, formatted and ready for the copier.
struct Volume {
    std::string image;
    uint32_t start = 0;
    // Sectors of the whole image, those in front of the volume included, so the volume itself has
    // size - start.
    uint32_t size = 0;
};

// Carries a host folder through the copier and back: `formatted` makes an image and says where its
// volume lies, `copy` writes the folder into it, and the expect helpers judge the result with
// outside tools. fsck.fat checks the structure, mcopy and diff the names and contents, and either
// can miss what the other finds. `copy` and `formatted` hold the disk open only while they run, so
// the tools read the image after the copier is done with it.
class CopyFixture : public ::testing::Test {
protected:
    TempFolder folder;
    plat::VirtualClock clock;
    plat::ScopedClock useClock{clock};

    // Every call uses the same disk.img, so an earlier Volume of the test no longer describes it;
    // finish with one volume before formatting the next. clusterSize counts sectors: 4 makes
    // clusters of 2048 bytes.
    Volume formatted(uint32_t size, uint8_t preferFat32 = 0, uint32_t mbr = 0, uint32_t clusterSize = 0) {
        Volume v{folder.file("disk.img"), 0, size};
        makeImage(v.image, size);
        ImageDisk disk(v.image);
        TFormatOptions o{};
        o.PreferFat32 = preferFat32;
        o.Mbr = mbr;
        o.ClusterSize = clusterSize;
        o.BootSectorLabel = 1;
        TMediaSlot slot;
        uint8_t bits = 0;
        EXPECT_EQ(buildTable(disk, 0, size, "COPY", &bits, o, slot), 0);
        v.start = slot.FormattedVolumeStart;
        return v;
    }

    // Uses a new copier and a new disk for each call, so nothing is carried over from one copy to
    // the next. Returns the copier's code, 0 on success.
    int copy(const Volume& v, const std::string& source) {
        ImageDisk disk(v.image);
        CLowLevelCopy copier;
        return copier.MyCopyFiles(disk, v.start, source.c_str());
    }

    std::string mtoolsImage(const Volume& v) {
        // mtools takes the start of a volume inside an image as a byte offset after @@.
        return quote(v.image) + (v.start ? "@@" + std::to_string(v.start * 512) : "");
    }

    void expectCleanVolume(const Volume& v) {
        // fsck.fat expects the volume at the start of the file, so one behind an MBR is first cut
        // out into a file of its own. With -n it reports and changes nothing.
        const std::string alone =
            v.start ? extractVolume(v.image, v.start, v.size - v.start, v.image + ".volume") : v.image;
        CommandResult fsck = run("fsck.fat -n " + quote(alone));
        EXPECT_EQ(fsck.status, 0) << fsck.output;
    }

    void expectSameTree(const Volume& v, const std::string& source) {
        // Not emptied between calls: -n lets mcopy overwrite a file of the same name, but a file
        // of another tree would stay and show up in the diff, which reports extra files as well as
        // absent ones.
        const std::string out = folder.file("readback");
        std::filesystem::create_directories(out);
        CommandResult back = run("mcopy -s -n -i " + mtoolsImage(v) + " ::/ " + quote(out));
        ASSERT_EQ(back.status, 0) << back.output;
        CommandResult diff = run("diff -r " + quote(source) + " " + quote(out));
        EXPECT_EQ(diff.status, 0) << diff.output;
    }

    // Bytes that differ from cluster to cluster, so that data written at the wrong place reads
    // back different.
    static std::string patterned(size_t bytes) {
        std::string data(bytes, '\0');
        // Each sector starts 71 further on modulo 251: sector 0 with 0, sector 1 with (3584 + 1) %
        // 251 = 71. As 251 is prime, sectors repeat only after 251 of them.
        for (size_t i = 0; i < bytes; ++i) data[i] = char((i * 7 + i / 512) % 251);
        return data;
    }

    // A nested tree: long names, names that fit 8.3 in either case, empty files, sizes around
    // a cluster and files large enough for several runs.
    std::string sourceTree() {
        const std::string src = folder.file("source");
        writeFile(src + "/README.TXT", "read me\n");
        writeFile(src + "/lower.txt", "lower case name\n");
        writeFile(src + "/A long file name with spaces.document", patterned(70000));
        writeFile(src + "/empty.bin", "");
        writeFile(src + "/Data/inner file.txt", std::string(4096, 'a'));
        writeFile(src + "/Data/exact.bin", std::string(2048, 'b'));
        writeFile(src + "/DATA2/big.bin", patterned(300000));
        writeFile(src + "/A.B.C/nested/deeper/leaf.txt", "leaf");
        writeFile(src + "/Über grün.txt", "unicode");
        // Sizes run from 0 to 1443 bytes. Each name of 17 or 18 characters takes two long-name
        // records and a short one, so the folder needs 120 records, or 3840 bytes.
        for (int i = 0; i < 40; ++i)
            writeFile(src + "/many/file number " + std::to_string(i) + ".txt", std::string(size_t(i * 37), 'm'));
        return src;
    }
};

struct TreeCase {
    const char* name;
    uint32_t size;
    uint8_t preferFat32;
    uint32_t mbr;
};

class CopyTrees : public CopyFixture, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(CopyTrees, TreeReadsBackEqualAndVolumeIsClean) {
    const TreeCase& c = GetParam();
    Volume v = formatted(c.size, c.preferFat32, c.mbr);
    const std::string src = sourceTree();
    ASSERT_EQ(copy(v, src), 0);
    expectCleanVolume(v);
    expectSameTree(v, src);
}

INSTANTIATE_TEST_SUITE_P(Types, CopyTrees,
                         ::testing::Values(TreeCase{"Fat12", 20000, 0, 0}, TreeCase{"Fat12BehindMbr", 20000, 0, 1},
                                           TreeCase{"Fat16", 100000, 0, 0}, TreeCase{"Fat16BehindMbr", 100000, 0, 1},
                                           TreeCase{"Fat32", 0x30000, 1, 0}, TreeCase{"Fat32BehindMbr", 0x30000, 1, 1}),
                         [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// Entries that a FAT held before the copy, past what the copy uses, end up free in every FAT
// copy: up to the last cluster of the volume and not one entry beyond it.
TEST_P(CopyTrees, EntriesPastTheCopyAreFreeInBothFats) {
    const TreeCase& c = GetParam();
    Volume v = formatted(c.size, c.preferFat32, c.mbr);
    auto boot = readSectors(v.image, v.start, 1);
    ASSERT_EQ(boot[16], 2);
    const uint32_t fatSectors = le16(&boot[22]) ? le16(&boot[22]) : le32(&boot[36]);
    const uint32_t fatStart = v.start + le16(&boot[14]);
    const uint64_t kept = 2 * uint64_t(fatSectors) * 512;
    std::vector<uint8_t> fats = readSectors(v.image, fatStart, 2 * fatSectors);
    // Byte 300 is entry 200 on FAT12, 150 on FAT16 and 75 on FAT32.
    const size_t stale = 75 * 4;  // past cluster 50 in every FAT type
    // The nonzero filler makes entries look taken. The first 300 bytes stay as formatted, so the
    // copy still finds free clusters there for its few files.
    for (int copy = 0; copy < 2; ++copy)
        std::memset(&fats[copy * fatSectors * 512 + stale], 0xA5, fatSectors * 512 - stale);
    {
        // Opening for input as well as output keeps the rest of the image; output alone would
        // truncate it.
        std::fstream out(v.image, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(std::streamoff(fatStart) * 512);
        out.write(reinterpret_cast<const char*>(fats.data()), std::streamsize(kept));
    }
    const std::string src = folder.file("few");
    writeFile(src + "/ONE.TXT", "one");
    writeFile(src + "/sub/two.txt", "two");
    ASSERT_EQ(copy(v, src), 0);
    expectCleanVolume(v);
    expectSameTree(v, src);

    const auto after = readSectors(v.image, fatStart, 2 * fatSectors);
    const uint64_t meta = le16(&boot[14]) + 2 * uint64_t(fatSectors) + le16(&boot[17]) / 16;
    const uint32_t total = le16(&boot[19]) ? le16(&boot[19]) : le32(&boot[32]);
    // One past the highest cluster number, since numbering starts at 2. Fewer than 4085 clusters
    // make the volume FAT12.
    const uint64_t clusterEnd = (total - meta) / boot[13] + 2;
    const uint64_t bits = le16(&boot[22]) == 0 ? 32 : clusterEnd - 2 < 4085 ? 12 : 16;
    // A FAT12 table can end within a byte: with clusterEnd 4001 the entries take 48012 bits, so
    // clearedEnd is 6001 and untouched 6002. Byte 6001 is then shared, and neither check looks at
    // it.
    const size_t clearedEnd = size_t(clusterEnd * bits / 8);
    const size_t untouched = size_t((clusterEnd * bits + 7) / 8);  // the first byte past every entry
    ASSERT_LT(untouched, fatSectors * 512u);
    for (int copy = 0; copy < 2; ++copy) {
        const uint8_t* fat = &after[copy * fatSectors * 512];
        EXPECT_EQ(std::count(fat + stale, fat + clearedEnd, 0), std::ptrdiff_t(clearedEnd - stale)) << "copy " << copy;
        EXPECT_EQ(fat[untouched], 0xA5) << "copy " << copy << ": the FAT past the last cluster's entry stays";
    }
}

// Clusters that are taken before the copy split a file's clusters into short runs: its data still
// land in the clusters its chain names, in order, whether the copier reads the file itself or,
// with another reader of it open (as the other slots of a Start are), sends runs straight from the
// shared cache's chunks: runs that start off a chunk's bounds, that cross one, and a last cluster
// the file fills in part.
TEST_F(CopyFixture, AFileAroundTakenClustersReadsBackEqual) {
    struct Case {
        const char* name;
        size_t bytes;
        bool otherReader;
    };
    const Case cases[] = {
        {"alone", 200000, false},
        {"beside another reader", 3 * SourceCache::kChunkBytes + 333, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Volume v = formatted(100000);
        auto boot = readSectors(v.image, v.start, 1);
        const uint32_t fatSectors = le16(&boot[22]);
        const uint32_t fatStart = v.start + le16(&boot[14]);
        std::vector<uint8_t> fats = readSectors(v.image, fatStart, 2 * fatSectors);
        // The free runs left are clusters 2 to 4, 6 to 8, 11 to 39, 41 to 76, 78 to 599 and 601 to
        // 1099. Both FATs get the marks so that they agree. The marked clusters belong to no file,
        // which fsck.fat would report, so only the contents are checked here.
        for (uint32_t cluster : {5u, 9u, 10u, 40u, 77u, 600u, 1100u})  // FAT16: two bytes each, end of chain
            for (int copy = 0; copy < 2; ++copy) std::memset(&fats[copy * fatSectors * 512 + 2 * cluster], 0xFF, 2);
        {
            std::fstream out(v.image, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(std::streamoff(fatStart) * 512);
            out.write(reinterpret_cast<const char*>(fats.data()), std::streamsize(fats.size()));
        }
        const std::string src = folder.file(std::string("split ") + c.name);
        writeFile(src + "/SPLIT.BIN", patterned(c.bytes));
        const int fd = ::open((src + "/SPLIT.BIN").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Keeps the source open as a second reader throughout the copy. It was made from fd, so it
        // is reset before fd is closed.
        auto other = c.otherReader ? std::make_unique<SourceFile>(fd) : nullptr;
        const uint64_t chunksBefore = SourceCache::shared().chunksRead();
        EXPECT_EQ(copy(v, src), 0);
        if (c.otherReader) {
            EXPECT_GT(SourceCache::shared().chunksRead(), chunksBefore) << "the cache gave the bytes";
        }
        other.reset();
        ::close(fd);
        expectSameTree(v, src);
    }
}

// The entries of the root (FAT12/16) as a list of 32-byte records.
std::vector<uint8_t> fixedRoot(const Volume& v) {
    auto boot = readSectors(v.image, v.start, 1);
    // The reserved sectors and the FATs lie before the root. 32 sectors hold 512 entries, the size
    // of the root on these volumes; a FAT32 root cannot be read this way.
    return readSectors(v.image, v.start + le16(&boot[14]) + boot[16] * le16(&boot[22]), 32);
}

// The name is compared as it lies on the disk: 11 bytes, padded with spaces, without the dot. The
// pointer returned leads into `entries` and is valid only while that vector lives; it is null if
// no record matches.
const uint8_t* findShortEntry(const std::vector<uint8_t>& entries, const char* name11) {
    for (size_t at = 0; at + 32 <= entries.size(); at += 32)
        if (std::memcmp(&entries[at], name11, 11) == 0) return &entries[at];
    return nullptr;
}

TEST_F(CopyFixture, ShortNamesAndLongNameEntriesFollowTheHostName) {
    Volume v = formatted(100000);
    const std::string src = folder.file("names");
    writeFile(src + "/Data/x", "1");
    writeFile(src + "/DATB/x", "1");
    writeFile(src + "/A.B.C/x", "1");
    ASSERT_EQ(copy(v, src), 0);
    auto root = fixedRoot(v);
    const uint8_t* data = findShortEntry(root, "DATA       ");
    const uint8_t* datb = findShortEntry(root, "DATB       ");
    ASSERT_NE(data, nullptr);
    ASSERT_NE(datb, nullptr);
    // A long-name record stands directly before its short entry, 32 bytes lower. 0x0F is its
    // attribute, and 0x41 is record number 1 with the flag 0x40 of the last one, so a single
    // record holds the whole name.
    EXPECT_EQ(data[-32 + 11], 0x0F) << "Data has a long-name entry";
    EXPECT_EQ(data[-32], 0x41);
    EXPECT_NE(datb[-32 + 11], 0x0F) << "DATB has none";
    CommandResult dir = run("mdir -a -i " + mtoolsImage(v) + " ::");
    EXPECT_NE(dir.output.find("A.B.C"), std::string::npos) << dir.output;
    EXPECT_NE(dir.output.find(" Data"), std::string::npos) << dir.output;
    expectCleanVolume(v);
}

TEST_F(CopyFixture, NamesThatDifferOnlyInCaseGetDistinctShortNames) {
    Volume v = formatted(100000);
    const std::string src = folder.file("cases");
    writeFile(src + "/Data/one", "1");
    writeFile(src + "/DATA/two", "22");
    writeFile(src + "/file.txt", "a");
    writeFile(src + "/FILE.TXT", "bb");
    ASSERT_EQ(copy(v, src), 0);
    expectCleanVolume(v);
    // Short names ignore case, so Data and DATA would both want the name DATA. The files inside
    // the two folders differ, hence finding both one and two shows that neither folder took the
    // place of the other.
    CommandResult dir = run("mdir -/ -a -i " + mtoolsImage(v) + " ::");
    EXPECT_NE(dir.output.find("one"), std::string::npos) << dir.output;
    EXPECT_NE(dir.output.find("two"), std::string::npos) << dir.output;
    EXPECT_NE(dir.output.find("file.txt"), std::string::npos) << dir.output;
}

TEST_F(CopyFixture, EmptyFileUsesNoClusterAndOneClusterFileEndsItsChain) {
    Volume v = formatted(100000, 0, 0, 4);
    const std::string src = folder.file("small");
    writeFile(src + "/EMPTY.BIN", "");
    writeFile(src + "/ONE.BIN", std::string(4 * 512, 'o'));
    writeFile(src + "/TWO.BIN", "t");
    ASSERT_EQ(copy(v, src), 0);
    auto root = fixedRoot(v);
    const uint8_t* empty = findShortEntry(root, "EMPTY   BIN");
    const uint8_t* one = findShortEntry(root, "ONE     BIN");
    const uint8_t* two = findShortEntry(root, "TWO     BIN");
    ASSERT_TRUE(empty && one && two);
    EXPECT_EQ(le16(empty + 26), 0);
    EXPECT_EQ(le32(empty + 28), 0u);
    EXPECT_EQ(le16(one + 26), 2);
    EXPECT_EQ(le16(two + 26), 3) << "the cluster after a one-cluster file stays free for the next";
    auto boot = readSectors(v.image, 0, 1);
    auto fat = readSectors(v.image, le16(&boot[14]), 1);
    // FAT16 entries take two bytes: offset 4 is cluster 2, 6 is cluster 3 and 8 is cluster 4. The
    // two files end their chains after one cluster each, and cluster 4 is still free.
    EXPECT_EQ(le16(&fat[4]), 0xFFFF);
    EXPECT_EQ(le16(&fat[6]), 0xFFFF);
    EXPECT_EQ(le16(&fat[8]), 0);
}

TEST_F(CopyFixture, DotEntriesCarryTheFixedTime) {
    Volume v = formatted(100000);
    const std::string src = folder.file("dots");
    writeFile(src + "/SUB/F.TXT", "f");
    ASSERT_EQ(copy(v, src), 0);
    const auto root = fixedRoot(v);
    const uint8_t* sub = findShortEntry(root, "SUB        ");
    ASSERT_NE(sub, nullptr);
    auto boot = readSectors(v.image, 0, 1);
    // Reserved sectors, two FATs and 32 sectors of root come first. Cluster 2 starts here, which
    // is why 2 is taken off the cluster number below.
    const uint32_t dataStart = le16(&boot[14]) + 2 * le16(&boot[22]) + 32;
    auto cluster = readSectors(v.image, dataStart + (le16(sub + 26) - 2) * boot[13], 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cluster[i * 32 + 11], 0x10);
        // Bytes 22 and 24 of an entry are the time and date of the last write.
        EXPECT_EQ(le16(&cluster[i * 32 + 22]), 0x5897);
        EXPECT_EQ(le16(&cluster[i * 32 + 24]), 0x1C3A);
    }
    EXPECT_EQ(std::memcmp(&cluster[0], ".          ", 11), 0);
    EXPECT_EQ(std::memcmp(&cluster[32], "..         ", 11), 0);
    EXPECT_EQ(le16(&cluster[32 + 26]), 0) << "the parent is the root";
}

TEST_F(CopyFixture, Fat32DirectoryGrowsByLinkedZeroedClusters) {
    Volume v = formatted(0x30000, 1);
    const std::string src = folder.file("wide");
    // Clusters of 2 sectors hold 32 entries; long names of three entries each spill the root
    // over several clusters, while files and folders are being placed.
    for (int i = 0; i < 30; ++i) {
        // Each of the 60 names needs three long-name records and a short entry, 240 records in
        // all, so the root grows to at least eight clusters of 32.
        writeFile(src + "/a rather long file name number " + std::to_string(i) + ".text", std::to_string(i));
        writeFile(src + "/a rather long folder name " + std::to_string(i) + "/inside.txt", std::to_string(i));
    }
    ASSERT_EQ(copy(v, src), 0);
    expectCleanVolume(v);
    expectSameTree(v, src);
    auto boot = readSectors(v.image, 0, 1);
    auto fat = readSectors(v.image, le16(&boot[14]), 1);
    // Entry 2, at byte 8, belongs to the root's first cluster. Only the low 28 bits are the link,
    // and values from 0x0FFFFFF8 on mark the end of a chain.
    const uint32_t next = le32(&fat[8]) & 0x0FFFFFFF;
    EXPECT_GT(next, 2u) << "the root's first cluster links to the next";
    EXPECT_LT(next, 0x0FFFFFF8u);
}

TEST_F(CopyFixture, FailuresStopTheCopyWithTheirCodes) {
    Volume v = formatted(20000);
    CLowLevelCopy copier;
    ImageDisk disk(v.image);
    EXPECT_EQ(copier.MyCopyFiles(disk, v.start, nullptr), 1);
    EXPECT_EQ(copier.MyCopyFiles(disk, v.start, ""), 1);
    EXPECT_EQ(copier.MyCopyFiles(disk, v.start, (folder.file("missing")).c_str()), 0x21);

    // Not a FAT volume: nothing is written.
    const std::string blank = makeImage(folder.file("blank.img"), 20000);
    ImageDisk blankDisk(blank);
    const std::string src = folder.file("one");
    writeFile(src + "/F.TXT", "f");
    EXPECT_EQ(copier.MyCopyFiles(blankDisk, 0, src.c_str()), 0x12) << "no FAT type";
    EXPECT_EQ(readSectors(blank, 0, 64), std::vector<uint8_t>(64 * 512, 0));

    // A volume of 2048-byte sectors is FAT, but not one the copier can write.
    const std::string large = makeImage(folder.file("large.img"), 100000);
    ImageDisk largeDisk(large, 2048);
    TMediaSlot slot;
    slot.SectorsPerBlock = 4;
    TFormatOptions o{};
    uint8_t bits = 0;
    ASSERT_EQ(buildTable(largeDisk, 0, 25000, "", &bits, o, slot), 0);
    const auto before = readSectors(large, 0, 2048);
    EXPECT_EQ(copier.MyCopyFiles(largeDisk, 0, src.c_str()), 0x13) << "inconsistent for the copier";
    EXPECT_EQ(readSectors(large, 0, 2048), before);
}

// A host folder on Linux may hold names a FAT volume cannot (Windows opens no such file): the
// copy fails as for a folder that cannot be listed, rather than writing entries nothing can open.
TEST_F(CopyFixture, AHostNameAFatVolumeCannotHoldFailsTheCopy) {
    for (const char* name : {"what?.txt", "a:b.txt", "st*r", "q\"uote.txt", "l<t>g", "pi|pe", "back\\slash",
                             "tab\tname"}) {
        SCOPED_TRACE(name);
        Volume v = formatted(20000);
        // The folder's own name is a hash, which keeps the refused characters out of the path
        // above and gives each case a folder free of the earlier names.
        const std::string src = folder.file(std::string("src-") + std::to_string(std::hash<std::string>{}(name)));
        writeFile(src + "/GOOD.TXT", "g");
        writeFile(src + "/sub/" + name, "x");
        EXPECT_EQ(copy(v, src), 0x21);
    }
}

// The cases follow the copier's order: read the boot sector, read the header, write the data,
// write the header back. The first three must leave everything before the data area untouched, so
// a copy that breaks off while writing data has not changed the FATs or the root.
TEST_F(CopyFixture, SectorFailuresGiveTheStageThatFailed) {
    Volume v = formatted(20000);
    std::ifstream in(v.image, std::ios::binary);
    MemoryDisk disk(20000);
    in.read(reinterpret_cast<char*>(disk.bytes.data()), std::streamsize(disk.bytes.size()));
    const std::vector<uint8_t> fresh = disk.bytes;
    const std::string src = folder.file("one");
    writeFile(src + "/F.TXT", std::string(3000, 'f'));
    auto boot = readSectors(v.image, 0, 1);
    const uint32_t dataStart = le16(&boot[14]) + 2 * le16(&boot[22]) + 32;

    struct Case {
        const char* name;
        std::function<bool(const MemoryDisk::Transfer&)> fail;
        int expected;
    };
    // Counted only in the header case, where the second read is the one after the boot sector; the
    // && keeps writes out of the count.
    int reads = 0;
    const Case cases[] = {
        {"boot sector", [](const MemoryDisk::Transfer& t) { return !t.write; }, 0x11},
        {"header", [&](const MemoryDisk::Transfer& t) { return !t.write && ++reads == 2; }, 0x14},
        {"file data", [&](const MemoryDisk::Transfer& t) { return t.write && t.lba >= dataStart; }, 0x26},
        {"header back", [&](const MemoryDisk::Transfer& t) { return t.write && t.lba < dataStart; }, 0x32},
    };
    for (const Case& c : cases) {
        disk.bytes = fresh;
        disk.failIf = c.fail;
        CLowLevelCopy copier;
        EXPECT_EQ(copier.MyCopyFiles(disk, 0, src.c_str()), c.expected) << c.name;
        if (c.expected != 0x32) {
            // The FATs on the drive stay as they were.
            EXPECT_TRUE(std::equal(disk.bytes.begin(), disk.bytes.begin() + dataStart * 512, fresh.begin())) << c.name;
        }
    }
}

TEST_F(CopyFixture, FullVolumeAndFullRootFailWithVolumeFull) {
    // 4000 sectors are 2,048,000 bytes, less than the 3 MiB of the file, so the data area runs
    // out.
    Volume v = formatted(4000);
    const std::string big = folder.file("big");
    writeFile(big + "/HUGE.BIN", std::string(3 * 1024 * 1024, 'h'));
    EXPECT_EQ(copy(v, big), 0x25);

    Volume w = formatted(20000);
    const std::string many = folder.file("many");
    // Empty files take no cluster and these names need one record each, so what fills up is the
    // root with its 512 records, not the data area.
    for (int i = 0; i < 520; ++i) writeFile(many + "/F" + std::to_string(i), "");
    EXPECT_EQ(copy(w, many), 0x25);
    const std::string folders = folder.file("folders");
    for (int i = 0; i < 520; ++i) std::filesystem::create_directories(folders + "/D" + std::to_string(i));
    Volume x = formatted(20000);
    EXPECT_EQ(copy(x, folders), 0x25);
}

TEST_F(CopyFixture, FilesOf4GiBAreRefused) {
    Volume v = formatted(20000);
    const std::string src = folder.file("huge");
    std::filesystem::create_directories(src);
    // 2^32 bytes is one more than the 32-bit size field can hold. The file is also far larger than
    // the volume, so 0x28 instead of 0x25 shows that the size limit is checked first.
    makeImage(src + "/FOURGIB.BIN", (uint64_t(4) << 30) / 512);
    EXPECT_EQ(copy(v, src), 0x28);
}

TEST_F(CopyFixture, UnreadableFileFailsWithCannotOpen) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens every file";
    Volume v = formatted(20000);
    const std::string src = folder.file("locked");
    writeFile(src + "/SECRET.TXT", "s");
    std::filesystem::permissions(src + "/SECRET.TXT", std::filesystem::perms::none);
    EXPECT_EQ(copy(v, src), 0x27);
}

TEST_F(CopyFixture, FreeClusterSectorFindsTheFirstFreeClusterBehindTheMbr) {
    Volume v = formatted(100000, 0, 1);
    const std::string src = folder.file("one");
    writeFile(src + "/F.TXT", std::string(5000, 'f'));
    ASSERT_EQ(copy(v, src), 0);
    ImageDisk disk(v.image);
    // A copier that has copied nothing itself: it has to find the volume through the MBR and the
    // free cluster from the FAT on the disk.
    CLowLevelCopy copier;
    auto boot = readSectors(v.image, v.start, 1);
    const uint32_t dataStart = v.start + le16(&boot[14]) + 2 * le16(&boot[22]) + 32;
    // Rounds up to whole clusters: with 4 sectors in each, 5000 bytes need (5000 + 2047) / 2048 =
    // 3. The sector expected below counts from the start of the disk, not of the volume.
    const uint32_t used = (5000 + boot[13] * 512 - 1) / (boot[13] * 512);
    EXPECT_EQ(copier.GetFreeClusterSector(disk), dataStart + used * boot[13]);
}

}  // namespace
