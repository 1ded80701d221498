// The volume view on images that the outside tools made and filled, and on what the system's
// formatter and copier wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>

#include "media/fat_format.h"
#include "media/image_disk.h"
#include "media/low_level_copy.h"
#include "platform/volume/root_files.h"
#include "platform/volume/volume.h"
#include "tests/media/support/image_tools.h"
#include "tests/platform/volume/image_backend.h"

using namespace media_test;

namespace {

// Holds an image file that tests format with outside tools and then attach as drive G. The backend
// is installed globally and taken out again after each test.
class VolumeFixture : public ::testing::Test {
protected:
    TempFolder folder;
    std::string image = folder.file("drive.img");

    // The backend opens the image by name whenever the letter is opened, so changes made to the
    // file after attaching are seen by the next query.
    void attach() { plat::storage::installBackend(std::make_unique<ImageBackend>('G', image)); }

    // Partition 1 of an MBR in sector 0: FAT32 (LBA), from `first` for `count` sectors.
    void writeMbrEntry(uint32_t first, uint32_t count) {
        std::vector<uint8_t> mbr(512, 0);
        // The partition table starts at byte 446. In an entry, byte 4 is the type, 8 to 11 the
        // first sector and 12 to 15 the count, low byte first: sector 2048 becomes 00 08 00 00.
        uint8_t* entry = &mbr[446];
        entry[4] = 0x0C;
        for (int i = 0; i < 4; ++i) {
            entry[8 + i] = uint8_t(first >> (8 * i));
            entry[12 + i] = uint8_t(count >> (8 * i));
        }
        mbr[510] = 0x55;
        mbr[511] = 0xAA;
        // Opened for reading as well as writing, because opening for output alone would empty the
        // image.
        std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
        out.write(reinterpret_cast<const char*>(mbr.data()), 512);
    }
    // Entry `cluster` of the first FAT of a FAT16 volume at sector 0.
    void putFat16(uint32_t cluster, uint16_t value) {
        // An entry takes two bytes, so with the FAT at sector 1 cluster 5 is at byte 522. Only the
        // first copy changes; the others keep what the tools wrote.
        const uint32_t fatStart = le16(readSectors(image, 0, 1).data() + 14);
        const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
        std::fstream out(image, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(std::streamoff(fatStart) * 512 + cluster * 2);
        out.write(reinterpret_cast<const char*>(bytes), 2);
    }
    void TearDown() override { plat::storage::installBackend(nullptr); }

    // Free clusters and cluster size as mtools reports them.
    static uint64_t number(const std::string& text, const std::string& pattern) {
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(pattern))) return UINT64_MAX;
        return std::stoull(m[1]);
    }
};

struct ToolCase {
    const char* name;
    const char* mkfs;
    uint64_t sectors;
    int bits;
    uint32_t partitionStart;  // 0: the volume at sector 0; else behind an MBR entry there
};

class ToolMadeVolumes : public VolumeFixture, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(ToolMadeVolumes, InfoListingAndContentAgreeWithMtools) {
    const ToolCase& c = GetParam();
    makeImage(image, c.sectors);
    std::string mkfs = std::string("mkfs.fat ") + c.mkfs + " -n 'MY DISK' ";
    if (c.partitionStart != 0) {
        writeMbrEntry(c.partitionStart, uint32_t(c.sectors) - c.partitionStart);
        // mkfs.fat takes the offset in sectors while mtools takes it in bytes after @@, so 2048
        // here becomes 1048576 below.
        mkfs += "--offset=" + std::to_string(c.partitionStart) + " ";
    }
    ASSERT_EQ(run(mkfs + quote(image)).status, 0);
    const std::string src = folder.file("src");
    writeFile(src + "/Some Long Name.txt", "hello long name");
    // Long enough to span many clusters, and two folders deep, so reading it follows both folder
    // and file chains.
    writeFile(src + "/sub/deeper/NESTED.BIN", std::string(100000, 'n'));
    writeFile(src + "/sub/empty", "");
    const std::string at =
        quote(image) + (c.partitionStart ? "@@" + std::to_string(uint64_t(c.partitionStart) * 512) : "");
    ASSERT_EQ(
        run("mcopy -s -i " + at + " " + quote(src + "/Some Long Name.txt") + " " + quote(src + "/sub") + " ::/").status,
        0);
    attach();

    auto info = plat::volume::volumeInformation('G');
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fatBits, c.bits);
    EXPECT_EQ(info->fileSystem, c.bits == 32 ? "FAT32" : "FAT");
    EXPECT_EQ(info->label, "MY DISK");
    const std::string minfo = run("minfo -i " + at + " ::").output;
    EXPECT_EQ(info->sectorsPerCluster, number(minfo, R"(cluster size: (\d+) sectors)"));
    // mdir prints the free bytes in groups of three digits. The replacement joins them, so " 50
    // 123 456 bytes free" can be read as 50123456.
    const std::string mdir = run("mdir -i " + at + " ::").output;
    EXPECT_EQ(info->freeBytes(),
              number(std::regex_replace(mdir, std::regex(" (\\d+) (\\d+) (\\d+) bytes free"), " $1$2$3 bytes free"),
                     R"((\d+) bytes free)"));

    // Drive letter and path are given in a case other than the stored one here and below, as
    // lookups must ignore case.
    auto root = plat::volume::listFolder("g:\\");
    ASSERT_TRUE(root);
    // The label is an entry of the root folder too, but it must not be listed.
    ASSERT_EQ(root->size(), 2u);
    EXPECT_EQ((*root)[0].name, "Some Long Name.txt");
    EXPECT_EQ((*root)[1].name, "sub");
    EXPECT_TRUE((*root)[1].isDirectory());
    auto nested = plat::volume::readFile("G:\\SUB\\deeper\\nested.bin");
    ASSERT_TRUE(nested);
    EXPECT_EQ(*nested, std::vector<uint8_t>(100000, 'n'));
    auto empty = plat::volume::readFile("G:\\sub\\empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(plat::volume::readFile("G:\\sub\\missing"));
    // A file is not a folder, and a letter that the backend does not have gives no volume.
    EXPECT_FALSE(plat::volume::listFolder("G:\\Some Long Name.txt"));
    EXPECT_FALSE(plat::volume::volumeInformation('H'));
}

INSTANTIATE_TEST_SUITE_P(Types, ToolMadeVolumes,
                         ::testing::Values(ToolCase{"Fat12", "-F 12", 8000, 12, 0},
                                           ToolCase{"Fat16", "-F 16", 100000, 16, 0},
                                           ToolCase{"Fat32", "-F 32", 140000, 32, 0},
                                           ToolCase{"Fat32Partitioned", "-F 32", 200000, 32, 2048}),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// A chain that ends before the file does: the cluster after its end mark is never read, even
// where the FAT holds an entry for that mark.
TEST_F(VolumeFixture, AFileReadStopsAtTheEndOfAChainShorterThanItsSize) {
    // One sector per cluster makes the 3000-byte file a chain of six clusters, of which the change
    // below leaves one.
    makeImage(image, 20000);
    ASSERT_EQ(run("mkfs.fat -F 16 -s 1 " + quote(image)).status, 0);
    writeFile(folder.file("big.bin"), std::string(3000, 'b'));
    ASSERT_EQ(run("mcopy -i " + quote(image) + " " + quote(folder.file("big.bin")) + " ::/").status, 0);
    attach();
    auto info = plat::volume::volumeInformation('G');
    auto entry = plat::volume::findEntry("G:\\big.bin");
    ASSERT_TRUE(info && entry);
    // Clusters are numbered from 2, so with 100 of them the last is 101 and 102 is the first
    // number that means no cluster.
    const uint32_t pastTheEnd = uint32_t(info->totalClusters + 2);
    putFat16(entry->firstCluster, uint16_t(pastTheEnd));
    // Leads back to the file's first cluster: a reader that followed the mark as a link would go
    // round and deliver more than 512 bytes.
    putFat16(pastTheEnd, uint16_t(entry->firstCluster));

    auto view = plat::volume::openLetter('G');
    ASSERT_TRUE(view);
    auto file = view->openFile("big.bin");
    ASSERT_TRUE(file);
    uint8_t buffer[4096];
    EXPECT_EQ(file->read(buffer, sizeof buffer), 512u);
    // Asked twice, since a file that has come to its end must stay there.
    EXPECT_EQ(file->read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file->read(buffer, sizeof buffer), 0u);
    // Reading the whole file refuses it, where the piecewise read above hands out the cluster that
    // is there.
    EXPECT_FALSE(view->readFile("big.bin"));
}

// A chain that jumps back and forth on the volume reads in chain order, in pieces of any size:
// runs of consecutive clusters read as one and single clusters give the same bytes.
TEST_F(VolumeFixture, AFragmentedFileReadsInChainOrderInPiecesOfAnySize) {
    makeImage(image, 20000);
    ASSERT_EQ(run("mkfs.fat -F 16 -s 1 " + quote(image)).status, 0);
    std::string content;
    // Each cluster is filled with its own letter, a to l, so the order of reading shows in the
    // content. Cutting 100 bytes leaves 412 in the last cluster.
    for (int c = 0; c < 12; ++c) content += std::string(512, char('a' + c));
    content.resize(content.size() - 100);
    writeFile(folder.file("frag.bin"), content);
    ASSERT_EQ(run("mcopy -i " + quote(image) + " " + quote(folder.file("frag.bin")) + " ::/").status, 0);
    attach();
    auto entry = plat::volume::findEntry("G:\\frag.bin");
    ASSERT_TRUE(entry);
    const uint32_t first = entry->firstCluster;
    // Position 0 stays first because the directory entry points to it, and 11 stays last because
    // it is the partly filled one. Between them are runs of three and four clusters joined by a
    // jump forward and one back.
    const int order[12] = {0, 1, 2, 3, 8, 9, 10, 4, 5, 6, 7, 11};
    // Counts on mcopy having laid the file in twelve consecutive clusters of the new volume. Entry
    // first + 3 now leads to first + 8, and the last gets the end mark 0xFFFF.
    for (int i = 0; i < 12; ++i) putFat16(first + order[i], i + 1 < 12 ? uint16_t(first + order[i + 1]) : 0xFFFF);
    std::string expected;
    for (int i : order) expected += content.substr(size_t(i) * 512, 512);

    auto view = plat::volume::openLetter('G');
    ASSERT_TRUE(view);
    // The pieces are smaller than a cluster, equal to one, out of step with clusters, three whole
    // ones, and larger than the 6044 bytes of the file.
    for (uint32_t piece : {1u, 100u, 512u, 1000u, 1536u, 4096u, 100000u}) {
        SCOPED_TRACE(piece);
        auto file = view->openFile("frag.bin");
        ASSERT_TRUE(file);
        std::string read;
        std::vector<uint8_t> buffer(piece);
        while (uint32_t n = file->read(buffer.data(), piece)) read.append(buffer.begin(), buffer.begin() + n);
        EXPECT_TRUE(read == expected);
    }
    auto whole = view->readFile("frag.bin");
    ASSERT_TRUE(whole);
    EXPECT_TRUE(std::string(whole->begin(), whole->end()) == expected);
}

// Through 2048-byte blocks (a CD-ROM LUN) the view sees what it sees through 512-byte ones: the
// FAT of this volume begins in the middle of a block.
TEST_F(VolumeFixture, BlocksOf2048BytesGiveTheSameVolume) {
    makeImage(image, 20000);
    // One reserved sector puts the FAT at byte 512, a quarter into the first block of 2048 bytes.
    ASSERT_EQ(run("mkfs.fat -F 16 -s 1 -R 1 -n BLOCKS " + quote(image)).status, 0);
    writeFile(folder.file("A Long File Name.bin"), std::string(3000, 'x') + std::string(3000, 'y'));
    ASSERT_EQ(run("mcopy -i " + quote(image) + " " + quote(folder.file("A Long File Name.bin")) + " ::/").status, 0);
    attach();
    auto info = plat::volume::volumeInformation('G');
    auto file = plat::volume::readFile("G:\\a long file name.bin");
    ASSERT_TRUE(info && file);
    EXPECT_EQ(std::string(file->begin(), file->end()), std::string(3000, 'x') + std::string(3000, 'y'));

    // The image stays the same and only the block length changes, so differences could come only
    // from turning sectors into blocks.
    plat::storage::installBackend(std::make_unique<ImageBackend>('G', image, 2048));
    auto blockInfo = plat::volume::volumeInformation('G');
    ASSERT_TRUE(blockInfo);
    EXPECT_EQ(blockInfo->label, "BLOCKS");
    EXPECT_EQ(blockInfo->totalClusters, info->totalClusters);
    EXPECT_EQ(blockInfo->freeClusters, info->freeClusters);
    EXPECT_EQ(plat::volume::readFile("G:\\a long file name.bin"), file);
}

TEST_F(VolumeFixture, AVolumeLargerThanItsDriveIsNone) {
    makeImage(image, 140000);
    ASSERT_EQ(run("mkfs.fat -F 32 " + quote(image)).status, 0);
    attach();
    ASSERT_TRUE(plat::volume::volumeInformation('G'));
    // The boot sector still claims 140000 sectors, but the drive now reports 120000, so the volume
    // is refused although its first sectors can be read.
    ASSERT_EQ(::truncate(image.c_str(), 120000 * 512), 0);
    EXPECT_FALSE(plat::volume::volumeInformation('G'));
    EXPECT_FALSE(plat::volume::listFolder("G:\\"));
}

TEST_F(VolumeFixture, SeesWhatTheFormatterAndTheCopierWrote) {
    struct Case {
        uint32_t size;
        uint8_t preferFat32;
        uint32_t mbr;
        int bits;
    };
    // The sizes and the FAT32 preference lead to the three FAT types; the volumes of the first and
    // last case lie behind an MBR, the middle one begins without it.
    for (const Case c : {Case{20000, 0, 1, 12}, Case{100000, 0, 0, 16}, Case{0x30000, 1, 1, 32}}) {
        makeImage(image, c.size);
        ImageDisk disk(image);
        TFormatOptions o{};
        o.PreferFat32 = c.preferFat32;
        o.Mbr = c.mbr;
        // Filled in by buildTable; the copier below needs the volume's start from it.
        TMediaSlot slot;
        uint8_t bits = 0;
        ASSERT_EQ(buildTable(disk, 0, c.size, "Fresh", &bits, o, slot), 0);
        attach();
        auto empty = plat::volume::volumeInformation('G');
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->fatBits, c.bits);
        // The label was given as "Fresh" and is stored in capitals.
        EXPECT_EQ(empty->label, "FRESH");
        // An empty volume: every cluster free but the FAT32 root's.
        EXPECT_EQ(empty->freeClusters + (c.bits == 32 ? 1 : 0), empty->totalClusters);

        const std::string src = folder.file("tree");
        writeFile(src + "/Folder One/a file.txt", std::string(12345, 'a'));
        writeFile(src + "/B.TXT", "b");
        CLowLevelCopy copier;
        ASSERT_EQ(copier.MyCopyFiles(disk, slot.FormattedVolumeStart, src.c_str()), 0);
        auto file = plat::volume::readFile("G:\\folder one\\A FILE.TXT");
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, std::vector<uint8_t>(12345, 'a'));
        auto after = plat::volume::volumeInformation('G');
        const uint32_t clusterBytes = after->sectorsPerCluster * 512;
        // One cluster for the folder, the long file rounded up and one for B.TXT. With clusters of
        // 2048 bytes that would be 1 + 7 + 1 = 9.
        const uint64_t used = 1 + (12345 + clusterBytes - 1) / clusterBytes + 1;
        EXPECT_EQ(after->freeClusters, empty->freeClusters - used);
    }
}


// The views of a letter that one thread opens while it keeps FATs read the FAT once, and anew
// where the volume is another or was written through the letter.
class KeptFatsFixture : public VolumeFixture {
protected:
    // Not owned: the installed backend holds the object, so the pointer is good only until another
    // one is installed.
    ImageBackend* backend = nullptr;
    void attachCounting() {
        auto made = std::make_unique<ImageBackend>('G', image);
        // Taken before the move, which leaves made empty.
        backend = made.get();
        plat::storage::installBackend(std::move(made));
    }
    // Blocks read by the next volume query of G.
    uint64_t blocksOfQuery(std::optional<plat::volume::VolumeInfo>& info) {
        const uint64_t before = backend->blocksRead();
        info = plat::volume::volumeInformation('G');
        return backend->blocksRead() - before;
    }
    // Makes the image anew under the same name, so an attached backend finds another volume of the
    // same size behind the same letter.
    void format(const char* label) {
        makeImage(image, 100000);
        ASSERT_EQ(run(std::string("mkfs.fat -F 16 -s 2 -n ") + label + " " + quote(image)).status, 0);
    }
};

TEST_F(KeptFatsFixture, LaterViewsOfALetterReadNoFatButWhatTheyReadAlwaysStandsOnTheDrive) {
    format("KEPT");
    writeFile(folder.file("a.txt"), std::string(5000, 'a'));
    ASSERT_EQ(run("mcopy -i " + quote(image) + " " + quote(folder.file("a.txt")) + " ::/").status, 0);
    attachCounting();
    std::optional<plat::volume::VolumeInfo> fresh, first, later;
    // Measured with no KeptFats alive, this is the cost of a full query, the measure for all later
    // ones.
    const uint64_t freshBlocks = blocksOfQuery(fresh);
    ASSERT_TRUE(fresh);
    // Two bytes for each cluster and for the two reserved entries: 50000 clusters would make 195
    // blocks. The division rounds down, so the bound below asks for no more than the whole blocks
    // of the FAT.
    const uint64_t fatBlocks = (fresh->totalClusters + 2) * 2 / 512;
    {
        // FATs are kept for as long as this object lives, so the braces set the span of the test.
        const plat::volume::KeptFats kept;
        // The first query still reads everything: nothing was kept from the query before the
        // object existed.
        EXPECT_EQ(blocksOfQuery(first), freshBlocks);
        EXPECT_LE(blocksOfQuery(later), freshBlocks - fatBlocks);
        ASSERT_TRUE(first && later);
        EXPECT_EQ(later->freeClusters, fresh->freeClusters);
        EXPECT_EQ(later->label, "KEPT");
        auto file = plat::volume::readFile("G:\\A.TXT");
        ASSERT_TRUE(file);
        EXPECT_EQ(std::string(file->begin(), file->end()), std::string(5000, 'a'));

        // Another volume on the drive: its own FAT, label and free count.
        format("OTHER");
        // Exactly the full cost again, so the FAT of the earlier volume was not used although
        // letter and size are the same.
        EXPECT_EQ(blocksOfQuery(later), freshBlocks);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->label, "OTHER");
        // The root of a FAT16 volume is outside the clusters, so on an empty one all are free.
        EXPECT_EQ(later->freeClusters, later->totalClusters);
        EXPECT_FALSE(plat::volume::findEntry("G:\\A.TXT"));

        // A file written through the letter changes the FAT behind the same boot sector.
        auto files = plat::volume::openRootFolderFiles('G');
        ASSERT_TRUE(files);
        const std::vector<uint8_t> data(3000, 'b');
        ASSERT_TRUE(files->writeFile("B.TXT", data.data(), data.size()));
        // Only the refreshed info matters here, so the count of blocks is dropped.
        blocksOfQuery(later);
        ASSERT_TRUE(later);
        // With two sectors per cluster, 3000 bytes take three clusters of 1024.
        EXPECT_EQ(later->freeClusters, later->totalClusters - 3);

        // So does a tool beside the system, which a retry asks for by forgetting the letter.
        ASSERT_EQ(run("mcopy -i " + quote(image) + " " + quote(folder.file("a.txt")) + " ::/").status, 0);
        // Needed because mcopy writes to the image directly, past the backend. The small letter
        // must stand for the same drive.
        plat::volume::KeptFats::forget('g');
        blocksOfQuery(later);
        ASSERT_TRUE(later);
        // The 5000 bytes of a.txt take five clusters, besides the three of B.TXT.
        EXPECT_EQ(later->freeClusters, later->totalClusters - 8);
    }
    // With the object gone, the query reads the FAT from the drive again at full cost.
    EXPECT_EQ(blocksOfQuery(later), freshBlocks);
}

}  // namespace
