// Folders and files named by the system's path texts, wherever they are: "X:\..." on the FAT
// volume of drive X (read through the volume view), anything else on the host. One object serves
// one walk and keeps each drive's view open for it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/volume/volume.h"

class PathAccess {
public:
    struct Entry {
        std::string name;
        bool isDirectory;
    };
    // Reads a file from its start.
    class Reader {
    public:
        virtual ~Reader() = default;
        // The count read; less than asked only at the end or on a failure.
        virtual uint32_t read(uint8_t* buffer, uint32_t bytes) = 0;
        // The next `bytes` bytes, moving past them, where the reader holds them already; valid
        // until its next call. nullptr when they must be read.
        virtual const uint8_t* view(uint32_t) { return nullptr; }
    };

    // The folder's entries in listing order; nullopt when it cannot be listed.
    std::optional<std::vector<Entry>> list(const std::string& folder);
    // The size of a file; nullopt for a folder or nothing.
    std::optional<uint64_t> fileSize(const std::string& file);
    // nullptr when the file cannot be opened.
    std::unique_ptr<Reader> open(const std::string& file);

private:
    plat::volume::FatView* view(const std::string& path, std::string& rest);

    std::map<char, std::unique_ptr<plat::volume::FatView>> views_;
};
