// The NAND flash test commands (06 0E) and the flash-detail block (06 B5).
#include <algorithm>
#include <cstring>
#include <vector>

#include "device/byte_order.h"
#include "emulator/commands.h"

namespace emu {
namespace {

using namespace proto::nand;

constexpr SenseCode kEraseFailed{0x03, 0x0C, 0x00};  // medium error, write error

uint32_t keyOf(const Request& r) { return NandModel::blockKey(r.cdb[3], r.cdb[4], big16(r.cdb + 5)); }

// A bad block fails every erase; every other erase leaves the block erased.
void testBlock(Controller& c, const Request& r, Reply& reply) {
    NandModel& nand = c.state.nand;
    const uint8_t flag = r.cdb[9];
    if (flag == kBlockReadProtectQuery) {
        if (nand.readProtected) c.fail(r, reply, kWriteProtected);
        return;
    }
    if (nand.badBlocks.count(keyOf(r))) return c.fail(r, reply, kEraseFailed);
    nand.writtenWith.erase(keyOf(r));
}

void readPages(Controller& c, const Request& r, Reply& reply) {
    const NandModel& nand = c.state.nand;
    auto written = nand.writtenWith.find(keyOf(r));
    const uint8_t op = written == nand.writtenWith.end() ? 0 : written->second;
    std::vector<uint8_t> data(kReadReplyLength, 0);
    for (uint32_t k = 0; k < kPagesPerRead; ++k) {
        const uint32_t page = r.cdb[7] + k;
        uint8_t* record = data.data() + k * kReadRecordLength;
        nandPatternPage(op, page, nand.pagesPerBlock(), record);
        for (const NandBitError& e : nand.bitErrors)
            if (op != 0 && e.op == op && e.page == page && e.offset < kRawPageLength) record[e.offset] ^= e.mask;
    }
    Controller::sendIn(r, reply, data.data(), kReadReplyLength);
}

void readId(Controller& c, const Request& r, Reply& reply) {
    uint8_t data[kReadIdLength] = {};
    const auto& ids = c.state.nand.ids;
    for (size_t i = 0; i < ids.size() && (i + 1) * kIdEntryLength <= kReadIdLength; ++i)
        std::memcpy(data + i * kIdEntryLength, ids[i].data(), kIdEntryLength);
    Controller::sendIn(r, reply, data, sizeof data);
}

// Doubling the capacity per chip enable turns the IDs of its dies into the part's rewritten ID.
void reWrite(Controller& c, const Request& r, Reply& reply) {
    NandModel& nand = c.state.nand;
    if (std::memcmp(r.cdb + 4, kReWriteGuard, 3) != 0 || r.cdb[9] != 2 * r.cdb[8])
        return c.fail(r, reply, kInvalidFieldInCdb);
    const size_t dies = nand.diesPerCe();
    for (size_t i = r.cdb[3] * dies; i < (r.cdb[3] + 1) * dies && i < nand.ids.size(); ++i)
        nand.ids[i] = nand.rewrittenId;
}

bool isPatternOperation(uint8_t op) { return (op >= 0x21 && op <= 0x25) || (op >= 0x31 && op <= 0x37); }

constexpr uint8_t kPairOperation = 0x25;

// The pair operation writes its block and the block two further from the middle of the zone.
uint32_t pairPartnerKey(const Request& r) {
    const uint16_t block = big16(r.cdb + 5);
    return NandModel::blockKey(r.cdb[3], r.cdb[4], static_cast<uint16_t>(block < 512 ? block + 2 : block - 2));
}

}  // namespace

// Every operation but entering test mode needs test mode.
void nandTest(Controller& c, const Request& r, Reply& reply) {
    NandModel& nand = c.state.nand;
    const uint8_t op = r.cdb[2];
    if (op == kEnterTestMode) return (void)(nand.testMode = true);
    if (!nand.testMode) return c.fail(r, reply, kInvalidFieldInCdb);
    switch (op) {
    case kLeaveTestMode: nand.testMode = false; return;
    case kBlock: return testBlock(c, r, reply);
    case kReadPages: return readPages(c, r, reply);
    case kReadId: return readId(c, r, reply);
    case kReWrite: return reWrite(c, r, reply);
    default:
        if (!isPatternOperation(op)) return c.fail(r, reply, kInvalidOpcode);
        nand.writtenWith[keyOf(r)] = op;
        if (op == kPairOperation) nand.writtenWith[pairPartnerKey(r)] = op;
    }
}

// 06 B5 with a reply of the flash-detail block's length; a shorter one asks for the burner's
// ID-block information page.
void flashDetail(Controller& c, const Request& r, Reply& reply) {
    if (r.length < kFlashDetailLength) return idBlockInfoPage(c, r, reply);
    Controller::sendIn(r, reply, c.state.nand.detail.data(), kFlashDetailLength);
}

}  // namespace emu
