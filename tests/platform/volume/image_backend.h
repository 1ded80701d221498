// A storage backend with one letter whose sectors are an image file: answers READ CAPACITY(10),
// READ(10) and WRITE(10), as a drive would, in blocks of 512 bytes or of the length given (a
// CD-ROM's 2048), and counts the blocks read.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/storage/storage.h"

// Every opened handle has its own file descriptor, but all add to the one counter of the backend
// by reference, so the backend must outlive its handles.
class ImageBackend : public plat::storage::Backend {
public:
    ImageBackend(char letter, std::string image, uint32_t blockLength = 512)
        : letter_(letter), image_(std::move(image)), blockLength_(blockLength) {}

    uint32_t presentLetters() override { return plat::storage::letterBit(letter_); }
    std::optional<plat::storage::Identity> identity(char) override { return std::nullopt; }
    std::optional<plat::storage::Identity> physicalIdentity(int) override { return std::nullopt; }
    std::unique_ptr<plat::storage::Handle> openLetter(char letter) override {
        // The letter is compared exactly, so callers have to fold its case before they get here.
        if (letter != letter_) return nullptr;
        return std::make_unique<ImageHandle>(image_, blockLength_, blocksRead_);
    }
    std::unique_ptr<plat::storage::Handle> openPhysical(int) override { return nullptr; }
    uint64_t blocksRead() const { return blocksRead_; }

private:
    class ImageHandle : public plat::storage::Handle {
    public:
        ImageHandle(const std::string& image, uint32_t blockLength, uint64_t& blocksRead)
            : fd_(::open(image.c_str(), O_RDWR)), blockLength_(blockLength), blocksRead_(blocksRead) {}
        ~ImageHandle() override { ::close(fd_); }
        plat::storage::Reply execute(const plat::storage::Command& c) override {
            plat::storage::Reply reply;
            auto* out = static_cast<uint8_t*>(c.buffer);
            if (c.cdb[0] == 0x25) {
                // The answer holds the last block's number, not the count, then the block length,
                // both high byte first. An image of 140000 sectors gives 139999, bytes 00 02 22
                // DF, and 00 00 02 00. The size is taken anew each time, so a file truncated
                // meanwhile shows as a smaller drive.
                const uint32_t last = uint32_t(::lseek(fd_, 0, SEEK_END) / blockLength_ - 1);
                const uint8_t answer[8] = {uint8_t(last >> 24),         uint8_t(last >> 16),
                                           uint8_t(last >> 8),          uint8_t(last),
                                           uint8_t(blockLength_ >> 24), uint8_t(blockLength_ >> 16),
                                           uint8_t(blockLength_ >> 8),  uint8_t(blockLength_)};
                std::memcpy(out, answer, 8);
                reply.transferred = 8;
                return reply;
            }
            if (c.cdb[0] != 0x28 && c.cdb[0] != 0x2A) {
                // Status 2 is SCSI's CHECK CONDITION; no sense data is filled in.
                reply.status = 2;
                return reply;
            }
            // The block number is in bytes 2 to 5, high byte first. The amount to move comes from
            // the command's buffer length, not from the count in the CDB. Block 100 of 2048 bytes
            // starts at byte 204800.
            const uint64_t lba = uint64_t(c.cdb[2]) << 24 | c.cdb[3] << 16 | c.cdb[4] << 8 | c.cdb[5];
            const off_t at = off_t(lba * blockLength_);
            const ssize_t got = c.cdb[0] == 0x2A ? ::pwrite(fd_, out, c.length, at) : ::pread(fd_, out, c.length, at);
            // Counted by what was asked, also when the read comes up short; writes do not count.
            if (c.cdb[0] == 0x28) blocksRead_ += c.length / blockLength_;
            reply.transferred = got > 0 ? uint32_t(got) : 0;
            // A transfer that runs past the end of the image moves fewer bytes and fails, though
            // transferred still tells how many came.
            if (reply.transferred != c.length) reply.status = 2;
            return reply;
        }
        int lock() override { return 0; }
        int dismount() override { return 0; }
        int unlock() override { return 0; }

    private:
        int fd_;
        uint32_t blockLength_;
        uint64_t& blocksRead_;
    };

    char letter_;
    std::string image_;
    uint32_t blockLength_;
    uint64_t blocksRead_ = 0;
};
