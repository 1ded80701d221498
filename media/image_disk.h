// A disk held in a host image file: the sectors of the file, block length chosen by the owner.
// Runs the media code on images (tests, benchmarks, images prepared for a production line).
#pragma once

#include <cstdint>
#include <string>

#include "media/sector_disk.h"

class ImageDisk : public SectorDisk {
public:
    // Opens an existing image for reading and writing; isOpen() tells whether that worked.
    explicit ImageDisk(const std::string& path, uint32_t blockLength = 512);
    ~ImageDisk() override;
    ImageDisk(const ImageDisk&) = delete;
    ImageDisk& operator=(const ImageDisk&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int read(uint32_t lba, uint32_t count, void* buffer) override;
    int write(uint32_t lba, uint32_t count, const void* buffer) override;
    int capacity(uint32_t& blocks, uint32_t& blockLength) override;
    uint32_t flashUnit() override { return flashUnit_; }
    // The flash block of the drive the image is made for; 0 (the default) when unknown.
    void setFlashUnit(uint32_t sectors) { flashUnit_ = sectors; }

private:
    int fd_;
    uint32_t blockLength_;
    uint32_t flashUnit_ = 0;
};
