#include <cerrno>

#include "device/byte_order.h"
#include "emulator/commands.h"

namespace emu {
namespace {

struct Transfer {
    bool write = false;
    uint64_t firstSector = 0;   // flash sector
    uint64_t limit = 0;         // first flash sector past the reachable range
    uint64_t sectors = 0;
};

// Moves the data between the caller's buffer and the flash image, with no copy in between.
void move(Controller& c, const Request& r, Reply& reply, const Transfer& t) {
    uint64_t bytes = t.sectors * proto::kSectorSize;
    int expected = t.write ? plat::storage::kDataOut : plat::storage::kDataIn;
    if (bytes > r.length || (bytes > 0 && (r.direction != expected || !r.data)))
        return c.fail(r, reply, kInvalidFieldInCdb);
    if (t.firstSector + t.sectors > t.limit) return c.fail(r, reply, kLbaOutOfRange);
    if (t.write && c.state.writeProtect) return c.fail(r, reply, kWriteProtected);
    if (bytes == 0) return;
    uint32_t n = static_cast<uint32_t>(bytes);
    int error = t.write ? c.image.write(t.firstSector, r.data, n) : c.image.read(t.firstSector, r.data, n);
    if (error) {
        reply.transportError = error;
        return;
    }
    reply.transferred = n;
}

}  // namespace

// LBA and count in the LUN's blocks. With the "TR" markers the host may reach past the LUN's
// end into the flash behind it (the hidden area and the test regions near the flash's end);
// without them the LUN ends where its capacity says, and a CD-ROM LUN cannot be written.
void standardTransfer(Controller& c, const Request& r, Reply& reply) {
    const LunState& lun = c.luns[r.lun];
    Area area = c.visibleArea(r.lun);
    if (area.sectors == 0) return c.fail(r, reply, kMediumNotPresent);
    bool marked = r.cdb[proto::kMarkerFirstOffset] == proto::kMarkerFirst &&
                  r.cdb[proto::kMarkerSecondOffset] == proto::kMarkerSecond;
    Transfer t;
    t.write = r.cdb[0] == proto::kOpWrite10;
    uint64_t unit = blockLength(lun.layout.kind) / proto::kSectorSize;
    t.firstSector = area.start + big32(r.cdb + 2) * unit;
    t.sectors = big16(r.cdb + 7) * unit;
    t.limit = marked ? c.flashSectors() : area.start + area.sectors;
    if (t.write && !marked && lun.layout.kind == LunKind::kCdRom)
        return c.fail(r, reply, kWriteProtected);
    if (t.write && (c.state.security.lunWriteProtect >> r.lun & 1)) return c.fail(r, reply, kWriteProtected);
    move(c, r, reply, t);
}

// LBA and count in 512-byte sectors from the start of the flash, whatever LUN carries them.
void vendorTransfer(Controller& c, const Request& r, Reply& reply) {
    Transfer t;
    t.write = r.cdb[1] == proto::kSubVendorWrite;
    uint8_t tag = t.write ? proto::kVendorWriteTag : proto::kVendorReadTag;
    uint8_t area = r.cdb[proto::kAreaByteOffset];
    if (r.cdb[9] != proto::kVendorTransferTag || r.cdb[10] != tag ||
        (area != proto::kAreaPlain && area != proto::kAreaCiphered))
        return c.fail(r, reply, kInvalidFieldInCdb);
    t.firstSector = big32(r.cdb + 2);
    t.sectors = big16(r.cdb + 7);
    t.limit = c.flashSectors();
    move(c, r, reply, t);
}

}  // namespace emu
