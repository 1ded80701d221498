// What a thread's KeptFats holds of one letter's volume: the FAT as read, with the sectors it was
// read behind, so that a view can tell the volume is still the one it was read from.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/sys/page_memory.h"

namespace plat::volume {

struct KeptFat {
    bool valid = false;
    uint64_t volumeStart = 0;
    uint8_t boot[512] = {};
    uint8_t last[512] = {};
    std::shared_ptr<plat::PageMemory> fat;
    uint64_t freeClusters = 0;

    bool holds(uint64_t start, const uint8_t* bootSector, const uint8_t* lastSector) const {
        return valid && volumeStart == start && std::memcmp(boot, bootSector, 512) == 0 &&
               std::memcmp(last, lastSector, 512) == 0;
    }
    void keep(uint64_t start, const uint8_t* bootSector, const uint8_t* lastSector, std::shared_ptr<plat::PageMemory> table,
              uint64_t free) {
        valid = true;
        volumeStart = start;
        std::memcpy(boot, bootSector, 512);
        std::memcpy(last, lastSector, 512);
        fat = std::move(table);
        freeClusters = free;
    }
};

// The thread's kept FAT of the letter; nullptr when no KeptFats lives on the thread.
KeptFat* keptFatOf(char letter);

}  // namespace plat::volume
