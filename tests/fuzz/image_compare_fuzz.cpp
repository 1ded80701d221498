// The removable-image compare (the FAT image reader walking the drive's boot sector, FATs and
// root directory) of a drive holding the input against an image file of the same bytes, so the
// compare goes as deep as a matching image lets it, and against images that differ from the
// drive: one byte changed where the input's last bytes say, and the image cut short there.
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

void compareWith(DriveDisk& disk, const std::string& path, const std::string& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(image.data(), 1, image.size(), file) != image.size() || std::fclose(file) != 0)
        __builtin_trap();
    uint16_t error = 0;
    compareSourceImageRM(disk, path.c_str(), &error);
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::VirtualClock clock;
    static plat::ScopedClock useClock(clock);
    static const std::string path = imagePath();
    const MemoryDrive drive(data, size);
    DriveDisk disk(drive);
    std::string image(reinterpret_cast<const char*>(data), size);
    compareWith(disk, path, image);
    if (size < 4) return 0;
    // Where the image differs: an offset and the bits to flip, from the input's last four bytes.
    const uint32_t at = (uint32_t(data[size - 4]) << 16 | data[size - 3] << 8 | data[size - 2]) % size;
    image[at] = char(image[at] ^ (data[size - 1] | 1));
    compareWith(disk, path, image);
    image.resize(at);
    compareWith(disk, path, image);
    return 0;
}
