// The file cipher's chunk loop: 2 MB of the source at a time through the buffer operation into
// a replacement of the destination, which takes the destination's place only at the end.
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "media/aes/aes_file_cipher.h"
#include "media/aes/aes_file_paths.h"
#include "media/host_image_file.h"
#include "platform/fs/fs.h"
#include "platform/fs/replacement_file.h"

namespace {

bool writeAll(int fd, const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = ::write(fd, data, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        bytes -= size_t(n);
    }
    return true;
}

// The host path of a destination; "" for a drive path or a folder, which take no file here.
std::string destinationPath(const std::string& text) {
    if (plat::fs::isDrivePath(text) || plat::fs::isDirectory(text)) return "";
    return plat::fs::hostPath(text);
}

}  // namespace

int CAesFileCipher::TransformFile(const char* sourceText, const char* destinationText, ProgressSink* progress,
                                  bool encrypt) {
    if (progress) {
        progress->SetRange(0, 1);
        progress->SetPosition(0);
        progress->SetStep(1);
    }
    const std::string source = TrimmedPath(sourceText), destination = TrimmedPath(destinationText);
    if (source.empty() || destination.empty()) return kAesFileNoPath;
    if (KeyLength != 16 && KeyLength != 24 && KeyLength != 32) return kAesFileBadKeyLength;

    HostImageFile in(source.c_str());
    uint64_t size = 0;
    if (!in.isOpen() || !in.size(size)) return kAesFileNoSource;
    // File lengths are 32-bit: a larger file would come out cut short.
    if (size > UINT32_MAX) return kAesFileReadFailed;
    const std::string target = destinationPath(destination);
    if (target.empty()) return kAesFileNoDestination;
    plat::fs::ReplacementFile out(target);
    if (!out.open()) return kAesFileNoDestination;
    if (size == 0) return out.commit() ? kAesFileDone : kAesFileNoDestination;

    const uint32_t s = uint32_t(size), b = uint32_t(KeyLength);
    const uint64_t p = (uint64_t(s) + b - 1) / b * b;
    const uint32_t count = uint32_t((p + kChunkBytes - 1) / kChunkBytes);
    const size_t bufferBytes = size_t(std::min<uint64_t>(p, kChunkBytes)) + 1;
    std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[bufferBytes]());
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[bufferBytes]());
    if (!input || !output) return kAesFileNoMemory;
    if (progress) {
        progress->SetRange(0, int(uint16_t(count)));
        progress->SetPosition(0);
        progress->SetStep(1);
    }

    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = uint64_t(i) * kChunkBytes;
        const bool last = i + 1 == count;
        const uint32_t cut = last ? uint32_t(p - offset) : kChunkBytes;
        const uint32_t read = last ? uint32_t(s - offset) : kChunkBytes;
        std::fill(input.get(), input.get() + bufferBytes, 0);
        std::fill(output.get(), output.get() + bufferBytes, 0);
        if (in.readAt(input.get(), read, offset) != HostImageFile::kRead) return kAesFileReadFailed;
        const int transformed = encrypt ? EncryptBuffer(cut, input.get(), output.get())
                                        : DecryptBuffer(cut, input.get(), output.get());
        if (transformed != 0) return kAesFileTransformFailed;
        // The final partial block goes out as it came in.
        if (read < cut) {
            const uint32_t whole = read / b * b;
            std::copy(input.get() + whole, input.get() + read, output.get() + whole);
        }
        if (!writeAll(out.fd(), output.get(), read)) return kAesFileWriteFailed;
        if (progress) progress->StepIt();
    }
    return out.commit() ? kAesFileDone : kAesFileWriteFailed;
}
