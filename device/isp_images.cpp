/*
 * Loads the burner and firmware images from the files named in the parameters into two
 * process-wide buffers and checks that they begin with the image mark. LoadBinaryCode2Buf fills
 * the buffers through loadImage, while CheckBurnerFiles only looks at the start of the files and
 * changes no buffer. Loading has to be finished before burns start, because the burns read the
 * buffers and sizes without a lock.
 */
#include "device/isp_images.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "device/protocol.h"
#include "platform/fs/fs.h"
#include "platform/ini/ini.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

std::array<uint8_t, kBurnerImageBufferSize> BurnerImageBuffer{};
uint32_t BurnerImageSize = 0;
std::array<uint8_t, kFirmwareImageBufferSize> FirmwareImageBuffer{};
uint32_t FirmwareImageSize = 0;

namespace {

constexpr uint32_t kCheckReadBytes = 4096;
constexpr size_t kPathChars = 4096;

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openBinary(const std::string& systemPath) {
    return File(std::fopen(plat::fs::hostPath(systemPath).c_str(), "rb"));
}

// Reads the whole file into buffer; a read that gives fewer bytes than the file's length fails,
// so that an image is never burned with its tail missing.
int loadImage(const std::string& path, uint8_t* buffer, uint32_t bufferSize, uint32_t limit,
              uint32_t& size) {
    // Cleared before the file is opened, so that no failure below leaves an earlier image in
    // place. The zeros behind a shorter image also pad its last sector, which is sent whole.
    std::memset(buffer, 0, bufferSize);
    size = 0;
    File file = openBinary(path);
    if (!file) return -1;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(file.get());
    // A negative length is the error value of ftell and has to be caught here, before the cast
    // below would turn it into a huge size.
    if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return -1;
    if (length == 0 || static_cast<unsigned long>(length) > limit) return -1;
    if (std::fread(buffer, 1, static_cast<size_t>(length), file.get()) != static_cast<size_t>(length)) {
        std::memset(buffer, 0, bufferSize);
        return -1;
    }
    // A one-byte file fails here too, since the second byte is still zero from the clearing.
    if (!HasImageMark(buffer)) {
        std::memset(buffer, 0, bufferSize);
        return 1;
    }
    // Set last, so a non-zero size means a complete image with its mark.
    size = static_cast<uint32_t>(length);
    return 0;
}

bool fileBeginsWithMark(const std::string& path) {
    File file = openBinary(path);
    // Some platforms let fopen open a directory for reading, hence the separate test.
    if (!file || plat::fs::isDirectory(path)) return false;
    uint8_t head[kCheckReadBytes];
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    // head is not initialised, so its first two bytes may be looked at only when they were read.
    return got >= 2 && HasImageMark(head);
}

}  // namespace

bool HasImageMark(const uint8_t* image) { return image[0] == 'B' && image[1] == 't'; }

// A size of 1300 rounds up to 1536 and gives 1024 bytes of code. Sizes from 0 to 512 give 0; the
// comparison keeps size 0 from wrapping below zero.
uint32_t ImageCodeLength(uint32_t imageSize) {
    const uint32_t rounded = (imageSize + proto::kSectorSize - 1) / proto::kSectorSize * proto::kSectorSize;
    return rounded > proto::kSectorSize ? rounded - proto::kSectorSize : 0;
}

// The burner comes first, and if it fails the firmware buffer keeps what it held before.
int LoadBinaryCode2Buf(uint8_t flags) {
    plat::debugOut("--- LoadBinaryCode2Buf ---");
    if (flags & 1) {
        int result = loadImage(ParameterData.BurnerFile, BurnerImageBuffer.data(), kBurnerImageBufferSize,
                               kBurnerImageLimit, BurnerImageSize);
        if (result != 0) return result;
    }
    if (flags & 2) {
        int result = loadImage(ParameterData.FirmwareName, FirmwareImageBuffer.data(), kFirmwareImageBufferSize,
                               kFirmwareImageLimit, FirmwareImageSize);
        if (result != 0) return result;
    }
    return 0;
}

// Takes the names from the parameter file itself, not from the loaded ParameterData fields. Length
// limits are not tested, so a file that passes can still be refused by LoadBinaryCode2Buf.
int CheckBurnerFiles() {
    for (const char* key : {"Burner File", "Firmware Name"}) {
        const std::string path = plat::ini::readString(ParameterData.ParameterFilePath, "Firmware", key, "", kPathChars);
        if (path.empty() || !fileBeginsWithMark(path)) return 0;
    }
    return 1;
}
