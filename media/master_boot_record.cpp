/*
 * Works out where a volume lies behind a master boot record, and builds that record. placeVolume
 * checks the request and reports the volume's range; writeMbr derives the same start again through
 * partitionStart but repeats none of the checks, so the request must have passed placeVolume with
 * the same fatBits and slot. Positions count device blocks, and the partition entry stores its
 * start relative to the request's start.
 */
#include "media/master_boot_record.h"

#include <memory>

#include "media/block_io.h"
#include "media/boot_templates.h"
#include "media/fat_layout.h"
#include "device/byte_order.h"

namespace {

void putChs(uint8_t* at, uint32_t cylinder, uint32_t head, uint32_t sector) {
    at[0] = uint8_t(head);
    // The top two bits of the 10-bit cylinder share this byte with the sector: cylinder 0x234,
    // sector 5 gives 0x85 here and 0x34 in the next byte.
    at[1] = uint8_t((sector & 0x3F) | ((cylinder >> 8) & 0x03) << 6);
    at[2] = uint8_t(cylinder);
}

uint64_t partitionStart(int fatBits, const TGeometry& geometry, const TMediaSlot& slot) {
    if (fatBits == 12) return geometry.SectorsPerTrack;
    // The fixed part is 32 sectors of 512 bytes turned into blocks, 8 when a block holds 4
    // sectors. The sum is 64 bits wide so that a large offset cannot wrap past the size check in
    // placeVolume.
    return 32 / slot.SectorsPerBlock + uint64_t(slot.PartitionStartOffset[0]);
}

void putEndChs(uint8_t* entry, int fatBits, uint32_t length, const TGeometry& g) {
    if (fatBits != 32) {
        putChs(entry + 5, g.Cylinders - 1, g.Heads - 1, g.SectorsPerTrack);
        return;
    }
    const uint32_t perCylinder = g.Heads * g.SectorsPerTrack;
    uint32_t c = length / perCylinder;
    uint32_t r = length - c * perCylinder;
    uint32_t h = r / g.SectorsPerTrack;
    uint32_t s = r - h * g.SectorsPerTrack;
    // A length of whole cylinders ends on the last sector of the cylinder before: with 255 heads
    // and 63 sectors, 32130 blocks give c = 2 and r = 0, which becomes cylinder 1, head 254,
    // sector 63.
    if (r == 0) {
        h = g.Heads - 1;
        s = g.SectorsPerTrack;
        c -= 1;
    }
    if (s == 0) s = g.SectorsPerTrack;
    putChs(entry + 5, c, h, s);
}

}  // namespace

int placeVolume(const TBuildRequest& request, int fatBits, const TMediaSlot& slot, Placement& placement) {
    // Block numbers are 32 bits: a range beyond them would wrap onto the drive's first blocks.
    if (request.Size == 0 || !validSectorsPerBlock(slot.SectorsPerBlock) ||
        uint64_t(request.Start) + request.Size > 0x100000000ull)
        return kFormatNullArgument;
    placement = {request.Start, request.Size};
    if (!(request.Flags & kBuildMbr)) return 0;
    const uint64_t ps = partitionStart(fatBits, ChooseGeometry(request.Size, slot.SectorsPerBlock), slot);
    if (ps >= request.Size) return kFormatTooSmall;
    placement = {uint32_t(request.Start + ps), uint32_t(request.Size - ps)};
    return 0;
}

int writeMbr(SectorDisk& disk, const TBuildRequest& request, int fatBits, uint8_t type, const TMediaSlot& slot) {
    const uint32_t spb = slot.SectorsPerBlock;
    const TGeometry g = ChooseGeometry(request.Size, spb);
    const uint32_t ps = uint32_t(partitionStart(fatBits, g, slot));
    const uint32_t length = request.Size - ps;
    auto buffer = std::make_unique<uint8_t[]>(kBootRegionBytes);
    fillMbrTemplate(buffer.get());
    buffer[spb * 512 - 2] = 0x55;
    buffer[spb * 512 - 1] = 0xAA;

    uint8_t* entry = buffer.get() + 446;
    entry[0] = request.Activate ? 0x80 : 0x00;
    putChs(entry + 1, ps / (g.SectorsPerTrack * g.Heads), (ps / g.SectorsPerTrack) % g.Heads,
           ps % g.SectorsPerTrack + 1);
    entry[4] = type;
    putEndChs(entry, fatBits, length, g);
    putLittle32(entry + 8, ps);
    putLittle32(entry + 12, length);

    MakeFormatStamp(buffer.get() + 528);
    return writeVerifyBlocks(disk, request.Start, g.SectorsPerTrack, buffer.get(), spb);
}
