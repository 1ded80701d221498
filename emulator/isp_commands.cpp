// The controller's ISP: JMP ISP 06 BF, status 06 B0, the two download passes 06 B1 / 06 B2 (and
// the banks' read-back), the mode switch 06 B3, and the burner's ID block: 06 B4 write, 06 B5
// information page, 06 03 copy read, 06 B7 copy erase.
#include <algorithm>
#include <cstring>

#include "device/byte_order.h"
#include "emulator/commands.h"

namespace emu {
namespace {

using namespace proto::isp;

// A transfer of zero bytes passes whatever the direction, so r.data may be null then; takeCode
// skips its copy and compare in that case.
bool dataOut(const Request& r, uint32_t bytes) {
    return bytes == 0 || (r.direction == plat::storage::kDataOut && r.data && r.length >= bytes);
}

// The download a block type names in the mode the controller is in; nullptr when it names none.
IspDownload* downloadOf(IspState& isp, uint8_t type, bool& config) {
    if (isp.mode == IspMode::kBootRom && (type == kTypeBurnerConfig || type == kTypeBurnerCode)) {
        config = type == kTypeBurnerConfig;
        return &isp.burner;
    }
    // Bank types come in pairs, code even and configuration odd: type 0 is the code of bank 0, and
    // type 3 gives 3 / 2 = 1 with remainder 1, the configuration of bank 1.
    if (isp.mode == IspMode::kBurnerIsp && type < 2 * kBankCount) {
        config = type % 2 == 1;
        return &isp.downloads[type / 2];
    }
    return nullptr;
}

// Pass 0 starts the download anew; pass 1 must carry the bytes of pass 0.
uint8_t takeConfig(IspDownload& d, int pass, const uint8_t* data) {
    if (pass == 0) {
        // restart() also drops the code and its confirmations, so pass 0 of the configuration has
        // to come before any code.
        d.restart();
        std::memcpy(d.config.data(), data, d.config.size());
        d.configTaken[0] = true;
        return kStatusConfigTaken;
    }
    if (!d.configTaken[0] || std::memcmp(d.config.data(), data, d.config.size()) != 0) return kIspStatusPassMismatch;
    d.configTaken[1] = true;
    return kStatusConfigTaken;
}

uint8_t takeCode(IspDownload& d, int pass, uint32_t sector, uint32_t count, const uint8_t* data) {
    const size_t begin = size_t{sector} * proto::kSectorSize, bytes = size_t{count} * proto::kSectorSize;
    if (pass == 0) {
        // code and confirmed grow together, one flag per sector, which both fill_n calls rely on.
        // If the first block is sector 4 with count 2, both grow to 6 sectors; sectors 0 to 3 are
        // zeros, and being unconfirmed they keep complete() false until pass 1 covers them.
        if (d.code.size() < begin + bytes) {
            d.code.resize(begin + bytes, 0);
            d.confirmed.resize(sector + count, false);
        }
        if (bytes) std::memcpy(d.code.data() + begin, data, bytes);
        // Sectors sent again in pass 0 lose their confirmation, so pass 1 has to repeat them too.
        std::fill_n(d.confirmed.begin() + sector, count, false);
        d.codeTaken[0] = true;
        return kStatusCodePass0;
    }
    // The size is tested before the compare, which could otherwise read past the end of code.
    if (!d.codeTaken[0] || d.code.size() < begin + bytes || (bytes && std::memcmp(d.code.data() + begin, data, bytes) != 0))
        return kIspStatusPassMismatch;
    std::fill_n(d.confirmed.begin() + sector, count, true);
    d.codeTaken[1] = true;
    return kStatusCodePass1;
}

// What the bank's download holds from sector on, zeros past its end.
void readBank(Controller& c, const Request& r, Reply& reply, uint8_t bank, uint32_t sector, uint32_t count) {
    const std::vector<uint8_t>& code = c.state.isp.downloads[bank].code;
    std::vector<uint8_t> data(size_t{count} * proto::kSectorSize, 0);
    const size_t begin = size_t{sector} * proto::kSectorSize;
    // The guard keeps code.size() - begin from wrapping. With 10 sectors of code, a read of 4 from
    // sector 8 copies 2 and leaves 2 as zeros.
    if (begin < code.size()) std::copy_n(code.begin() + begin, std::min(data.size(), code.size() - begin), data.begin());
    Controller::sendIn(r, reply, data.data(), static_cast<uint32_t>(data.size()));
}

// Mode 3: the banks become the firmware, and the drive enumerates anew.
bool startFirmware(Controller& c) {
    IspState& isp = c.state.isp;
    if (!std::all_of(isp.downloads.begin(), isp.downloads.end(), [](const IspDownload& d) { return d.complete(); }))
        return false;
    for (size_t b = 0; b < kBankCount; ++b) {
        // The banks take copies because plugIn() clears the downloads. Length and digest come from
        // the same bytes, as only those two reach the state file.
        isp.banks[b].code = isp.downloads[b].code;
        isp.banks[b].length = static_cast<uint32_t>(isp.banks[b].code.size());
        isp.banks[b].digest = ispDigest(isp.banks[b].code);
    }
    c.stateChanged = true;
    c.replugRequested = true;
    return true;
}

}  // namespace

void ispJump(Controller& c, const Request&, Reply&) {
    IspState& isp = c.state.isp;
    // One jump moves one step: a mode just changed to kBootRom does not match the second test. In
    // either ISP mode only the status is reset, and downloads under way stay.
    if (isp.mode == IspMode::kFirmware) isp.mode = IspMode::kBootRom;
    if (isp.mode == IspMode::kBurner) isp.mode = IspMode::kBurnerIsp;
    isp.status = kStatusInIsp;
}

void ispStatus(Controller& c, const Request& r, Reply& reply) {
    uint8_t data[kStatusLength] = {c.state.isp.status};
    Controller::sendIn(r, reply, data, sizeof data);
}

void ispProgram(Controller& c, const Request& r, Reply& reply) {
    IspState& isp = c.state.isp;
    const int pass = r.cdb[1] == kSubProgramPass1 ? 1 : 0;
    const uint8_t type = r.cdb[2];
    const uint32_t sector = big16(r.cdb + 3), count = big16(r.cdb + 7);
    // Read-back is handled first because it takes no data from the host and leaves the status
    // alone. Odd types are refused, so only code can be read, and the bank check keeps the index
    // inside downloads.
    if (type & kTypeReadBack) {
        const uint8_t bank = static_cast<uint8_t>((type - kTypeReadBack) / 2);
        if (isp.mode != IspMode::kBurnerIsp || type % 2 || bank >= kBankCount)
            return c.fail(r, reply, kInvalidFieldInCdb);
        return readBank(c, r, reply, bank, sector, count);
    }
    bool config = false;
    IspDownload* d = downloadOf(isp, type, config);
    const uint32_t bytes = count * proto::kSectorSize;
    // A configuration must be exactly one sector at sector 0, since takeConfig copies and compares
    // that fixed size without a check of its own.
    if (!d || !dataOut(r, bytes) || (config && (sector != 0 || count != 1)))
        return c.fail(r, reply, kInvalidFieldInCdb);
    // A pass mismatch does not fail the command; the host learns of it by asking for the status.
    isp.status = config ? takeConfig(*d, pass, r.data) : takeCode(*d, pass, sector, count, r.data);
}

void ispSwitchMode(Controller& c, const Request& r, Reply& reply) {
    IspState& isp = c.state.isp;
    const uint8_t mode = r.cdb[2];
    // Bank downloads are still refused in kBurner; another ispJump has to bring the burner to its
    // ISP first.
    if (mode == kModeRunBurner && isp.mode == IspMode::kBootRom && isp.burner.complete()) {
        isp.mode = IspMode::kBurner;
        return;
    }
    // With a bank incomplete, startFirmware changes nothing and the request fails like an unknown
    // mode.
    if (mode == kModeRunFirmware && startFirmware(c)) return;
    c.fail(r, reply, kInvalidFieldInCdb);
}

// The burner stores the page's data in every copy, with its spare mark.
void ispWritePage(Controller& c, const Request& r, Reply& reply) {
    IspState& isp = c.state.isp;
    const bool burnerRuns = isp.mode == IspMode::kBurner || isp.mode == IspMode::kBurnerIsp;
    if (!burnerRuns || !dataOut(r, kIdBlockDataLength)) return c.fail(r, reply, kInvalidFieldInCdb);
    for (uint8_t i = 0; i < isp.idBlockCopies; ++i) {
        // The reference is fetched anew for each copy, because idBlock() may grow the vector and
        // move the copies.
        IdBlockCopy& copy = isp.idBlock(i);
        copy.fill(0xFF);
        std::memcpy(copy.data(), r.data, kIdBlockDataLength);
        copy[kIdBlockSpareMark] = 'I';
        copy[kIdBlockSpareMark + 1] = 'D';
    }
    isp.status = kStatusConfigTaken;
    c.stateChanged = true;
}

void idBlockInfoPage(Controller& c, const Request& r, Reply& reply) {
    const IspState& isp = c.state.isp;
    uint8_t data[kIdBlockInfoLength] = {};
    std::memcpy(data, kIdBlockMark, kIdBlockMarkLength);
    data[kIdBlockCopies] = isp.idBlockCopies;
    data[kIdBlockFlags] = isp.idBlockFlags[0];
    data[kIdBlockFlags + 1] = isp.idBlockFlags[1];
    Controller::sendIn(r, reply, data, sizeof data);
}

void readIdBlockCopy(Controller& c, const Request& r, Reply& reply) {
    IspState& isp = c.state.isp;
    // The limit is idBlockCopies, not the number of copies held: with 2, indexes 0 and 1 pass, and
    // idBlock() creates an untouched one as 0xFF bytes.
    if (r.cdb[3] >= isp.idBlockCopies) return c.fail(r, reply, kInvalidFieldInCdb);
    Controller::sendIn(r, reply, isp.idBlock(r.cdb[3]).data(), kIdBlockLength);
}

void eraseIdBlock(Controller& c, const Request& r, Reply& reply) {
    IspState& isp = c.state.isp;
    if (r.cdb[3] >= isp.idBlockCopies) return c.fail(r, reply, kInvalidFieldInCdb);
    isp.idBlock(r.cdb[3]).fill(0xFF);
    c.stateChanged = true;
}

}  // namespace emu
