// Where a LUN's sectors start in the flash. The drive splits its flash into LUNs when it is
// plugged, by the partition mode in effect (information block byte 390) and the first-area size
// of the INFO page (bytes 508-511): the first area is flash [0, P), the second area follows it.
// Every LUN shows the first area, or the whole flash below the hidden area, except the one that
// shows the second area.
#include "device/byte_order.h"
#include "device/partition_modes.h"
#include "device/protocol.h"
#include "engine/read_write/read_write_test.h"

namespace {

constexpr uint32_t kCdRomBlockSectors = 4;

// The LUN that shows the second area in each mode of two areas; -1 for a mode of one area.
int secondAreaLun(uint8_t mode) {
    if (IsModeInGroup(mode, kFloppyAndDisk | kTwoDisks)) return 0;
    if (HasCdRomFirst(mode)) return 1;
    return -1;
}

}  // namespace

std::optional<uint32_t> LunFlashStart(const TSlotData& slot, uint8_t lun, uint32_t capacity) {
    const uint8_t mode = slot.InfoPage[proto::info::kDeviceMode];
    if (secondAreaLun(mode) != lun) return 0;
    uint32_t first = big32(slot.InfoBuffer + proto::info::kPublicSize);
    // Without a size in the page the drive took one the page does not show.
    if (first == 0) return std::nullopt;
    // A CD-ROM first area ends on a whole 2048-byte block.
    if (HasCdRomFirst(mode)) first -= first % kCdRomBlockSectors;
    // The secure LUN shows the first area while its private area is closed, the second while
    // it is open.
    if (IsSecureMode(mode) && capacity == first) return 0;
    return first;
}
