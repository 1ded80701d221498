// A host file read by position: the image files the writers and compares take.
#pragma once

#include <cstdint>

class HostImageFile {
public:
    // A system text or host path; isOpen() tells whether it opened (folders never do).
    explicit HostImageFile(const char* path);
    ~HostImageFile();
    HostImageFile(const HostImageFile&) = delete;
    HostImageFile& operator=(const HostImageFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool size(uint64_t& bytes) const;

    enum Read { kRead, kFailed, kShort };
    // Reads exactly `bytes` at `offset`; kShort when the file ends first (`got` tells how many).
    Read readAt(uint8_t* buffer, uint32_t bytes, uint64_t offset, uint32_t* got = nullptr) const;

private:
    int fd_;
};
