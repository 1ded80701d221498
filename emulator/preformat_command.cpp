#include <cstdint>

#include "device/byte_order.h"
#include "emulator/commands.h"
#include "emulator/format_readiness.h"
#include "emulator/security_domain.h"

namespace emu {
namespace {

using namespace proto::rd;

// Spare blocks the firmware keeps per group of g data blocks.
int64_t spare(int64_t blocks, int64_t group) { return group > 0 ? 12 * ((blocks + group - 1) / group) : 0; }

// The host sends in word 0 the blocks to leave unused: physical blocks plus their spares plus
// the extra blocks, less the data blocks plus theirs. The firmware takes the most data blocks
// whose total with spares fits; word 0 = 0 formats the whole flash.
uint32_t dataBlocks(const Page& rd, uint32_t physical, uint16_t word0) {
    if (word0 == 0) return physical;
    int64_t perChip = little16(rd.data() + kBlocksPerChip);
    if (perChip == 1040) perChip = 1024;
    if (perChip == 520) perChip = 512;
    int64_t group = perChip - 12;
    int64_t room = physical + spare(physical, group) + little16(rd.data() + kDie0Extra) - word0;
    int64_t low = 0, high = physical;
    while (low < high) {
        int64_t mid = (low + high + 1) / 2;
        if (mid + spare(mid, group) <= room) low = mid;
        else high = mid - 1;
    }
    return static_cast<uint32_t>(low);
}

}  // namespace

// 06 35: low-level format. Byte 3 is the first letter of the signature (later bytes may carry
// layout words). The flash is erased, the password cleared, the formatted size written into
// the "RD" page, a domain drive's security area reset; the LUNs keep the split they were
// plugged in with, over the new size.
void preformat(Controller& c, const Request& r, Reply& reply) {
    if (r.cdb[3] != proto::kSignature[0]) return c.fail(r, reply, kInvalidFieldInCdb);
    auto temp = c.state.pages.find(kTempBlockName);
    if ((r.cdb[2] & proto::kPreformatTempBlockBit) && temp != c.state.pages.end()) {
        c.state.pages[proto::kPageInfo] = temp->second;
        c.state.pages.erase(kTempBlockName);
    }
    uint16_t word0 = r.cdb[6] == proto::kPreformatWordTag ? big16(r.cdb + 7) : 0;
    Page& rd = c.state.pages[proto::kPageRd];
    uint32_t blocks = dataBlocks(rd, c.state.physicalBlocks, word0);
    putLittle16(rd.data() + kBlocksPerCe, static_cast<uint16_t>(blocks));
    putLittle16(rd.data() + kDie0Blocks, static_cast<uint16_t>(blocks));
    c.state.passwordState = proto::kPasswordNone;
    c.state.password.clear();
    c.state.configuredPublicSize = 0;
    if (isDomainDrive(c.state)) resetSecurityArea(c.state);
    c.stateChanged = true;
    if (int error = c.image.erase()) {
        reply.transportError = error;
        return;
    }
    c.resplit();
    startComingBack(c);
}

}  // namespace emu
