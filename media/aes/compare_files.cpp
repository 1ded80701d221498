// Two host files compared byte for byte in chunks of 2 MB.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "media/aes/aes_file_cipher.h"
#include "media/aes/aes_file_paths.h"
#include "media/host_image_file.h"

// Checks paths, then opening, then sizes, and reads contents only when the sizes agree. The first
// file is tested before the second, so when neither opens the result is kAesFileNoSource.
int CompareFiles(const char* aText, const char* bText) {
    const std::string aPath = TrimmedPath(aText), bPath = TrimmedPath(bText);
    if (aPath.empty() || bPath.empty()) return kAesFileNoPath;
    HostImageFile a(aPath.c_str());
    uint64_t size = 0, bSize = 0;
    if (!a.isOpen() || !a.size(size)) return kAesFileNoSource;
    HostImageFile b(bPath.c_str());
    if (!b.isOpen() || !b.size(bSize)) return kAesFileNoDestination;
    // Sizes are compared whole: files of 4 GiB or more differ from those 4 GiB smaller.
    if (size != bSize) return kAesFileReadFailed;
    if (size == 0) return kAesFileDone;

    const uint32_t chunk = CAesFileCipher::kChunkBytes;
    // A file smaller than a chunk gets a buffer of about its own size.
    const size_t bufferBytes = size_t(std::min<uint64_t>(size, chunk)) + 1;
    // The nothrow form yields null on failure, which becomes a result code instead of an
    // exception.
    std::unique_ptr<uint8_t[]> first(new (std::nothrow) uint8_t[bufferBytes]);
    std::unique_ptr<uint8_t[]> second(new (std::nothrow) uint8_t[bufferBytes]);
    if (!first || !second) return kAesFileNoMemory;
    // A 5 MB file is read at 0, 2 and 4 MB, the last time for 1 MB. The 64-bit offset also carries
    // past 4 GiB.
    for (uint64_t offset = 0; offset < size; offset += chunk) {
        const uint32_t bytes = uint32_t(std::min<uint64_t>(chunk, size - offset));
        if (a.readAt(first.get(), bytes, offset) != HostImageFile::kRead) return kAesFileTransformFailed;
        if (b.readAt(second.get(), bytes, offset) != HostImageFile::kRead) return kAesFileWriteFailed;
        // The first differing chunk ends the comparison, so later read errors go unnoticed.
        if (std::memcmp(first.get(), second.get(), bytes) != 0) return kAesFileChunkDiffers;
    }
    return kAesFileDone;
}
