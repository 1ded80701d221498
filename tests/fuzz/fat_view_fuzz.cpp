// plat::volume::FatView over a drive holding the input: the volume query, the root and one of
// its folders listed, and every file found there read whole and streamed.
#include <memory>
#include <string>

#include "platform/volume/volume.h"
#include "tests/fuzz/memory_drive.h"

namespace {

class DriveSource : public plat::volume::SectorSource {
public:
    explicit DriveSource(const MemoryDrive& drive) : drive_(drive) {}
    bool read(uint64_t sector, uint32_t count, uint8_t* buffer) override { return drive_.read(sector, count, buffer); }

private:
    const MemoryDrive& drive_;
};

// Files larger than this are only streamed in part: reading a file whole holds its size in
// memory, which a real file of that size needs too.
constexpr uint64_t kWholeFileLimit = 1 << 20;

void readFiles(plat::volume::FatView& view, const std::string& folder) {
    auto entries = view.list(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
        const std::string path = folder + "\\" + entry.name;
        if (entry.isDirectory()) {
            view.list(path);
            continue;
        }
        view.find(path);
        if (entry.size <= kWholeFileLimit) view.readFile(path);
        if (auto file = view.openFile(path)) {
            uint8_t buffer[4096];
            for (uint64_t read = 0; read < kWholeFileLimit;) {
                const uint32_t got = file->read(buffer, sizeof buffer);
                if (got == 0) break;
                read += got;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MemoryDrive drive(data, size);
    auto view = plat::volume::FatView::open(std::make_shared<DriveSource>(drive));
    if (!view) return 0;
    if (view->info().freeClusters > view->info().totalClusters) __builtin_trap();
    readFiles(*view, "");
    if (auto root = view->list("")) {
        for (const auto& entry : *root)
            if (entry.isDirectory()) {
                readFiles(*view, entry.name);
                break;
            }
    }
    return 0;
}
