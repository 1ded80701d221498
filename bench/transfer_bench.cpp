// The sector transfer path (NT_ReadWrite, pass-through, storage backend, emulated drive and its
// image file) against plain pread/pwrite on the same image files: 64 KB commands over 1 GiB,
// on one drive, and on sixteen drives from sixteen threads (each thread its own drive and
// 1/16 of the bytes).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "device/sector_io.h"
#include "emulator/backend/emulator_backend.h"

namespace {

constexpr int kDrives = 16;
constexpr uint32_t kChunkSectors = 128;
constexpr uint32_t kChunkBytes = kChunkSectors * 512;
constexpr uint32_t kTotalSectors = 2 * 1024 * 1024;   // 1 GiB
constexpr int kVendorForm = 1;                        // LBA = sector of the flash image
constexpr uint8_t kPlainArea = 0;

struct Rig {
    std::string folder;
    std::vector<uint8_t> letters;   // the first letter of each drive
    std::vector<int> images;        // the drives' image files, for the raw loop
};

Rig rig;

std::string imagePath(const std::string& folder, int drive) {
    char name[32];
    std::snprintf(name, sizeof name, "drive-%02d.img", drive);
    return (std::filesystem::path(folder) / name).string();
}

// Letters come in drive order; the first letter of each device is its channel.
std::vector<uint8_t> firstLetters() {
    std::vector<uint8_t> letters;
    std::map<std::string, bool> seen;
    uint32_t mask = plat::storage::backend().presentLetters();
    for (char l = 'A'; l <= 'Z'; ++l) {
        if (!(mask & plat::storage::letterBit(l))) continue;
        auto id = plat::storage::backend().identity(l);
        if (id && !seen[id->deviceId]) {
            seen[id->deviceId] = true;
            letters.push_back(static_cast<uint8_t>(l));
        }
    }
    return letters;
}

bool setUp() {
    const char* chosen = std::getenv("TXK_BENCH_FOLDER");
    rig.folder = chosen ? chosen : (std::filesystem::temp_directory_path() / "txk-bench-transfer").string();
    plat::storage::installBackend(std::make_unique<emu::EmulatorBackend>(rig.folder, kDrives));
    rig.letters = firstLetters();
    if (rig.letters.size() != kDrives) return false;
    // Both sides start from allocated, cached images.
    std::vector<uint8_t> chunk(kChunkBytes, 0xA5);
    for (int d = 0; d < kDrives; ++d) {
        int fd = ::open(imagePath(rig.folder, d).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        rig.images.push_back(fd);
        uint32_t sectors = d == 0 ? kTotalSectors : kTotalSectors / kDrives;
        for (uint64_t s = 0; s < sectors; s += kChunkSectors)
            if (::pwrite(fd, chunk.data(), kChunkBytes, static_cast<off_t>(s * 512)) != kChunkBytes) return false;
    }
    return true;
}

using Transfer = int (*)(int drive, uint32_t lba, uint8_t* buffer);

int pathRead(int drive, uint32_t lba, uint8_t* buffer) {
    return NT_ReadWrite(rig.letters[drive], lba, kChunkSectors, buffer, 1, kVendorForm, kPlainArea);
}
int pathWrite(int drive, uint32_t lba, uint8_t* buffer) {
    return NT_ReadWrite(rig.letters[drive], lba, kChunkSectors, buffer, 0, kVendorForm, kPlainArea);
}
int rawRead(int drive, uint32_t lba, uint8_t* buffer) {
    return ::pread(rig.images[drive], buffer, kChunkBytes, static_cast<off_t>(lba) * 512) == kChunkBytes ? 0 : 1;
}
int rawWrite(int drive, uint32_t lba, uint8_t* buffer) {
    return ::pwrite(rig.images[drive], buffer, kChunkBytes, static_cast<off_t>(lba) * 512) == kChunkBytes ? 0 : 1;
}

// Each thread moves its share of the 1 GiB on its own drive.
void BM_Transfer(benchmark::State& state, Transfer transfer) {
    int drive = state.thread_index();
    uint32_t sectors = kTotalSectors / static_cast<uint32_t>(state.threads());
    std::vector<uint8_t> buffer(kChunkBytes, static_cast<uint8_t>(drive));
    // Every run starts from clean cached images, so no run pays for the writes of the one before.
    if (drive == 0) ::syncfs(rig.images[0]);
    for (auto _ : state) {
        for (uint32_t lba = 0; lba < sectors; lba += kChunkSectors) {
            if (transfer(drive, lba, buffer.data()) != 0) {
                state.SkipWithError("transfer failed");
                return;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * sectors * 512);
}

#define TRANSFER(name, function) \
    BENCHMARK_CAPTURE(BM_Transfer, name, function)->Threads(1)->Threads(kDrives)->UseRealTime()->Unit(benchmark::kMillisecond)

TRANSFER(path_read, pathRead);
TRANSFER(raw_read, rawRead);
TRANSFER(path_write, pathWrite);
TRANSFER(raw_write, rawWrite);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!setUp()) {
        std::fprintf(stderr, "cannot set up %d emulated drives in %s\n", kDrives, rig.folder.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int fd : rig.images) ::close(fd);
    plat::storage::installBackend(nullptr);
    return 0;
}
