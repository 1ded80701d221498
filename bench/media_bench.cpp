// The media routines on emulated drives against the outside tools doing the same work:
// buildTable of a 32 GiB FAT32 volume against mkfs.fat -F 32 on a sparse image of that size;
// MyCopyFiles of a tree of 2,000 files (200 MB, nested folders, long names) against mcopy -s;
// the raw image compare of 1 GiB against cmp. Each peer runs as its own benchmark on the same
// sizes, so the script beside this file can print the ratios. The peers get image files made
// before their timing and written once already, as the emulated drives' images are, so that
// neither side pays for the storage's first allocation of a page. Beside the copy and the
// compare, the raw loops on the same bytes are the limit: every file of the tree read and
// written to an image in 64 KB pieces, and the two 1 GiB files read in 64 KB pieces and compared.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "device/protocol.h"
#include "media/fat_format.h"
#include "media/image_compare.h"
#include "media/image_writers.h"
#include "media/low_level_copy.h"
#include "emulator/backend/emulator_backend.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLargeUnit = 1024;     // flash block of the large drive, in sectors
constexpr uint32_t kLargeBlocks = 65535;  // the most the "RD" page can count: 32 GiB - 512 KB
constexpr uint32_t kLargeSectors = kLargeUnit * kLargeBlocks;
constexpr uint32_t kSmallSectors = 2097152;  // a factory-new drive: 1 GiB
constexpr int kFiles = 2000;
constexpr uint64_t kTreeBytes = 200ull * 1000 * 1000;

struct Rig {
    std::string folder;
    std::string tree;
    std::string image1G;
    char large = 'D';
    char small = 'E';
};

Rig rig;

std::string drivesFolder() {
    return rig.folder + "/drives";
}
std::string flashImage(int drive) {
    char name[32];
    std::snprintf(name, sizeof name, "/drive-%02d.img", drive);
    return drivesFolder() + name;
}

void putLittle16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Drive 0 becomes a 32 GiB drive: 65,535 flash blocks of 1024 sectors.
bool makeLargeDrive() {
    {
        emu::EmulatorBackend first(drivesFolder(), 2);
        if (first.farm().count() != 2) return false;
        first.farm().drive(0).adjust([](emu::DriveState& s) {
            s.physicalBlocks = kLargeBlocks;
            emu::Page& rd = s.pages[proto::kPageRd];
            putLittle16(rd.data() + proto::rd::kUnitSectors, kLargeUnit);
            putLittle16(rd.data() + proto::rd::kBlocksPerCe, kLargeBlocks);
            putLittle16(rd.data() + proto::rd::kDie0Blocks, kLargeBlocks);
        });
    }
    plat::storage::installBackend(std::make_unique<emu::EmulatorBackend>(drivesFolder(), 2));
    return (plat::storage::backend().presentLetters() & plat::storage::letterBit(rig.small)) != 0;
}

// 2,000 files in nested folders with long names, 200 MB in all, sizes spread around 100 KB.
void makeTree() {
    std::mt19937 random(461);
    std::vector<char> data(1 << 20);
    for (char& c : data) c = char(random());
    const uint64_t average = kTreeBytes / kFiles;
    for (int i = 0; i < kFiles; ++i) {
        const std::string dir = rig.tree + "/Product folder " + std::to_string(i % 10) + "/Sub folder " +
                                std::to_string(i % 37) + (i % 3 ? "/deeper level" : "");
        fs::create_directories(dir);
        const uint64_t size = average / 2 + random() % average;
        std::ofstream out(dir + "/A long file name number " + std::to_string(i) + ".data", std::ios::binary);
        for (uint64_t done = 0; done < size;) {
            const uint64_t n = std::min<uint64_t>(size - done, data.size());
            out.write(data.data() + done % 4096, std::streamsize(std::min<uint64_t>(n, data.size() - 4096)));
            done += std::min<uint64_t>(n, data.size() - 4096);
        }
    }
}

bool setUp() {
    const char* chosen = std::getenv("TXK_BENCH_FOLDER");
    rig.folder = chosen ? chosen : (fs::temp_directory_path() / "txk-bench-media").string();
    fs::create_directories(rig.folder);
    rig.tree = rig.folder + "/tree";
    rig.image1G = rig.folder + "/image-1g.img";
    if (!makeLargeDrive()) return false;
    makeTree();
    // A 1 GiB image of non-zero bytes, written once to the small drive for the compares.
    {
        std::vector<char> chunk(1 << 20);
        std::mt19937 random(17);
        std::ofstream out(rig.image1G, std::ios::binary);
        for (int i = 0; i < 1024; ++i) {
            for (char& c : chunk) c = char(random());
            out.write(chunk.data(), std::streamsize(chunk.size()));
        }
    }
    TMediaSlot slot;
    return DevWriteFile2RM(rig.image1G.c_str(), rig.small, 0, kSmallSectors, 0, 0, slot) == 0;
}

int shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

TFormatOptions fat32Options() {
    TFormatOptions o{};
    o.PreferFat32 = 1;
    o.Mbr = 1;
    o.BootSectorLabel = 1;
    return o;
}

void BM_BuildTable32G(benchmark::State& state) {
    for (auto _ : state) {
        TMediaSlot slot;
        uint8_t bits = 0;
        if (buildTable(rig.large, 0, kLargeSectors, 14, "BENCH", &bits, fat32Options(), slot) != 0 || bits != 32) {
            state.SkipWithError("buildTable failed");
            return;
        }
    }
}

void BM_MkfsFat32G(benchmark::State& state) {
    const std::string image = rig.folder + "/mkfs.img";
    // Sparse as the large drive's image, and written once, as the drive's is before it is timed.
    shell("truncate -s " + std::to_string(uint64_t(kLargeSectors) * 512) + " " + image);
    shell("mkfs.fat -F 32 -n BENCH " + image);
    for (auto _ : state) {
        if (shell("mkfs.fat -F 32 -n BENCH " + image) != 0) {
            state.SkipWithError("mkfs.fat failed");
            return;
        }
    }
    fs::remove(image);
}

void BM_MyCopyFiles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TMediaSlot slot;
        uint8_t bits = 0;
        buildTable(rig.small, 0, kSmallSectors, 14, "BENCH", &bits, fat32Options(), slot);
        state.ResumeTiming();
        CLowLevelCopy copier;
        if (copier.MyCopyFiles(rig.small, slot.FormattedVolumeStart, rig.tree.c_str(), 0, 0) != 0) {
            state.SkipWithError("MyCopyFiles failed");
            return;
        }
    }
}

void BM_Mcopy(benchmark::State& state) {
    const std::string image = rig.folder + "/mcopy.img";
    // Every byte allocated, as the small drive's image is (the compare's image was written to it).
    shell("fallocate -l " + std::to_string(uint64_t(kSmallSectors) * 512) + " " + image);
    for (auto _ : state) {
        state.PauseTiming();
        shell("mkfs.fat -F 32 " + image);
        state.ResumeTiming();
        if (shell("mcopy -s -i " + image + " " + rig.tree + "/* ::/") != 0) {
            state.SkipWithError("mcopy failed");
            return;
        }
    }
    fs::remove(image);
}

void BM_CompareImage1G(benchmark::State& state) {
    for (auto _ : state) {
        uint16_t error = 0;
        if (compareSourceImageRaw(rig.small, rig.image1G.c_str(), 0, &error) != 0) {
            state.SkipWithError("compare failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) << 30);
}

void BM_Cmp1G(benchmark::State& state) {
    for (auto _ : state) {
        if (shell("cmp -n 1073741824 " + rig.image1G + " " + flashImage(1)) != 0) {
            state.SkipWithError("cmp found a difference");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) << 30);
}

// Every file of the tree read and written one after the other into an allocated image, in 64 KB
// pieces: what any copy of the tree must at least do.
void BM_RawCopyLoop(benchmark::State& state) {
    const std::string image = rig.folder + "/raw-copy.img";
    shell("fallocate -l " + std::to_string(uint64_t(kSmallSectors) * 512) + " " + image);
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(rig.tree))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::vector<uint8_t> piece(65536);
    const int out = ::open(image.c_str(), O_WRONLY);
    for (auto _ : state) {
        off_t at = 0;
        for (const std::string& file : files) {
            const int in = ::open(file.c_str(), O_RDONLY);
            for (ssize_t n; (n = ::read(in, piece.data(), piece.size())) > 0; at += n)
                if (::pwrite(out, piece.data(), size_t(n), at) != n) state.SkipWithError("raw copy failed");
            ::close(in);
        }
    }
    ::close(out);
    fs::remove(image);
}

// The 1 GiB image and the small drive's flash image read in 64 KB pieces and compared.
void BM_RawCompareLoop(benchmark::State& state) {
    std::vector<uint8_t> a(65536), b(65536);
    const int first = ::open(rig.image1G.c_str(), O_RDONLY), second = ::open(flashImage(1).c_str(), O_RDONLY);
    for (auto _ : state) {
        for (off_t at = 0; at < (off_t(1) << 30); at += off_t(a.size())) {
            if (::pread(first, a.data(), a.size(), at) != ssize_t(a.size()) ||
                ::pread(second, b.data(), b.size(), at) != ssize_t(b.size()) || std::memcmp(a.data(), b.data(), a.size()))
                state.SkipWithError("raw compare found a difference");
        }
    }
    ::close(first);
    ::close(second);
    state.SetBytesProcessed(int64_t(state.iterations()) << 30);
}

// The compares run before the copies, which overwrite the small drive's image.
BENCHMARK(BM_BuildTable32G)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MkfsFat32G)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareImage1G)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cmp1G)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCompareLoop)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MyCopyFiles)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mcopy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCopyLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!setUp()) {
        std::fprintf(stderr, "cannot set up the emulated drives in %s\n", rig.folder.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    plat::storage::installBackend(nullptr);
    return 0;
}
