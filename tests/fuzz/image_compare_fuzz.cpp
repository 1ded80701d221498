// The removable-image compare (the FAT image reader walking the drive's boot sector, FATs and
// root directory) of a drive holding the input against an image file of the same bytes, so the
// compare goes as deep as a matching image lets it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/image_compare.h"
#include "platform/sys/clock.h"
#include "tests/fuzz/memory_drive.h"

namespace {

class DriveDisk : public SectorDisk {
public:
    explicit DriveDisk(const MemoryDrive& drive) : drive_(drive) {}
    int read(uint32_t lba, uint32_t count, void* buffer) override {
        return drive_.read(lba, count, static_cast<uint8_t*>(buffer)) ? 0 : 1;
    }
    int write(uint32_t, uint32_t, const void*) override { return 1; }
    int capacity(uint32_t& blocks, uint32_t& blockLength) override {
        blocks = uint32_t(drive_.sectors());
        blockLength = MemoryDrive::kSectorBytes;
        return 0;
    }

private:
    const MemoryDrive& drive_;
};

std::string imagePath() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/txk-fuzz-image-" + std::to_string(::getpid()) + ".img";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::VirtualClock clock;
    static plat::ScopedClock useClock(clock);
    static const std::string path = imagePath();
    FILE* image = std::fopen(path.c_str(), "wb");
    if (image == nullptr || std::fwrite(data, 1, size, image) != size || std::fclose(image) != 0) __builtin_trap();
    const MemoryDrive drive(data, size);
    DriveDisk disk(drive);
    uint16_t error = 0;
    compareSourceImageRM(disk, path.c_str(), &error);
    std::remove(path.c_str());
    return 0;
}
