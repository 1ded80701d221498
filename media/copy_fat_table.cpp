/*
 * Reads and edits the FAT held in header_, without touching the disk, and finds free clusters
 * there. Lookups use the first copy while changes go to as many as two, which keeps those in step.
 * The search starts at lowestMaybeFree_, so whatever frees a cluster has to lower it.
 */
#include <algorithm>
#include <cstring>

#include "device/byte_order.h"
#include "media/low_level_copy.h"

uint32_t CLowLevelCopy::ClusterToSector(uint32_t cluster) const {
    return (cluster - 2) * sectorsPerCluster_ + firstDataSector_;
}

uint32_t CLowLevelCopy::GetFatEntry(uint32_t cluster) const {
    const uint8_t* fat = header_.data() + size_t(reservedSectors_) * 512;
    if (fatKind_ == 12) {
        // A FAT12 entry takes 12 bits, two entries in three bytes: cluster 3 starts at byte 3 + 1
        // = 4 and, being odd, uses the upper 12 bits of the pair.
        const uint8_t* at = fat + cluster + cluster / 2;
        const uint32_t pair = little16(at);
        return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
    }
    if (fatKind_ == 16) return little16(fat + size_t(cluster) * 2);
    return little32(fat + size_t(cluster) * 4) & 0x0FFFFFFF;
}

uint32_t CLowLevelCopy::FatCopiesKept() const {
    return fatCopies_ >= 2 ? 2 : 1;
}

uint8_t* CLowLevelCopy::FatCopy(uint32_t copy) {
    return header_.data() + (size_t(reservedSectors_) + size_t(copy) * fatSize_) * 512;
}

void CLowLevelCopy::SetFatEntry(uint32_t cluster, uint32_t value) {
    for (uint32_t copy = 0; copy < FatCopiesKept(); ++copy) {
        uint8_t* fat = FatCopy(copy);
        if (fatKind_ == 12) {
            uint8_t* at = fat + cluster + cluster / 2;
            uint32_t pair = little16(at);
            // The other four bits belong to the neighbouring entry and must survive: writing 0xABC
            // for cluster 3 over 0x1237 gives 0xABC7.
            pair = (cluster & 1) ? (pair & 0x000F) | ((value & 0x0FFF) << 4) : (pair & 0xF000) | (value & 0x0FFF);
            putLittle16(at, pair);
        } else if (fatKind_ == 16) {
            putLittle16(fat + size_t(cluster) * 2, value & 0xFFFF);
        } else {
            putLittle32(fat + size_t(cluster) * 4, value & 0x7FFFFFFF);
        }
    }
    if (value == 0) lowestMaybeFree_ = std::min(lowestMaybeFree_, cluster);
}

uint32_t CLowLevelCopy::NextCluster(uint32_t cluster) {
    const uint32_t next = GetFatEntry(cluster);
    // Bad and reserved marks count as the end too: 0xFF7 in FAT12 gives 0.
    const uint32_t end = fatKind_ == 12 ? 0xFF0 : fatKind_ == 16 ? 0xFFF0 : 0x0FFFFFF0;
    return next >= end ? 0 : next;
}

// The cluster found is not reserved: until SetFatEntry marks it, the next call gives the same one.
// After a 0 the hint sits past the last cluster, so later calls skip the scan.
uint32_t CLowLevelCopy::FindFreeCluster() {
    for (uint32_t c = std::max(lowestMaybeFree_, 2u); c <= clusterCount_ + 1; ++c) {
        if (GetFatEntry(c) == 0) {
            lowestMaybeFree_ = c;
            return c;
        }
    }
    lowestMaybeFree_ = clusterCount_ + 2;
    return 0;
}

int CLowLevelCopy::ClearUnusedClusters(uint32_t from) {
    const uint32_t first = std::max(from, 2u);
    const uint64_t end = uint64_t(clusterCount_) + 2;
    if (fatKind_ == 12 || first >= end) {
        for (uint32_t c = first; c < end; ++c) SetFatEntry(c, 0);
        return 0;
    }
    // FAT16 and FAT32 entries lie whole bytes apart: the range of each copy is one block of bytes.
    const size_t entryBytes = size_t(fatKind_) / 8;
    for (uint32_t copy = 0; copy < FatCopiesKept(); ++copy)
        std::memset(FatCopy(copy) + first * entryBytes, 0, size_t(end - first) * entryBytes);
    // The memset bypassed SetFatEntry, so the hint is lowered here.
    lowestMaybeFree_ = std::min(lowestMaybeFree_, first);
    return 0;
}
