// A sector store on an image file, for the writer's tests and benchmark.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/volume/root_files.h"

// Sectors are always 512 bytes here. A partial transfer counts as failure, so a read that crosses
// the end of the image returns false even though the buffer may hold its first part.
class ImageStore : public plat::volume::SectorStore {
public:
    explicit ImageStore(const std::string& image) : fd_(::open(image.c_str(), O_RDWR)) {}
    ~ImageStore() override { ::close(fd_); }
    bool read(uint64_t sector, uint32_t count, uint8_t* buffer) override {
        return ::pread(fd_, buffer, size_t(count) * 512, off_t(sector * 512)) == ssize_t(count) * 512;
    }
    bool write(uint64_t sector, uint32_t count, const uint8_t* buffer) override {
        return ::pwrite(fd_, buffer, size_t(count) * 512, off_t(sector * 512)) == ssize_t(count) * 512;
    }

private:
    int fd_;
};
