// A host file read by position: the image files the writers and compares take. Its bytes come
// through the shared source cache, so the slots that write or compare one image read it once.
#pragma once

#include <cstdint>
#include <memory>

#include "media/source_cache.h"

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
    std::unique_ptr<SourceFile> source_;
};
