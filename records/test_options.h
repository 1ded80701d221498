// Partition settings of the loaded parameter file; every test sequencer keeps a copy.
#pragma once

#include <cstdint>

struct TTestOptions {
    uint8_t Mode = 0;                       // partition or target mode ([Extra] "Mode")
    uint32_t HiddenSectors = 0;             // hidden area in 512-byte sectors
    uint32_t PartitionBoundarySectors = 0;  // 1999999998 = the rest of the device
    uint32_t SecureBoundarySectors = 0;     // same convention
    uint32_t PartitionBoundarySet = 0;      // 1 when the partition boundary key is present
    uint32_t SecureBoundarySet = 0;         // 1 when the secure boundary key is present
    uint32_t CdromSectors = 0;              // CD-ROM area in sectors

    TTestOptions() { Clear(); }
    // The secure boundary and both flags keep their values: the reader writes them every time.
    void Clear();
};
