#include "emulator/transfer_count.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/storage/storage.h"

namespace emu {
namespace {

struct Totals {
    std::atomic<uint64_t> toHost{0};
    std::atomic<uint64_t> toDrives{0};

    ~Totals() {
        const char* path = std::getenv("TXK_EMULATOR_TRANSFERS");
        if (path == nullptr || *path == '\0') return;
        if (FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%llu %llu\n", static_cast<unsigned long long>(toHost.load()),
                         static_cast<unsigned long long>(toDrives.load()));
            std::fclose(file);
        }
    }
};

Totals totals;

}  // namespace

void countTransfer(int direction, uint32_t bytes) {
    if (direction == plat::storage::kDataIn) totals.toHost.fetch_add(bytes, std::memory_order_relaxed);
    if (direction == plat::storage::kDataOut) totals.toDrives.fetch_add(bytes, std::memory_order_relaxed);
}

}  // namespace emu
