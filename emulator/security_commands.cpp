// The security-area commands FF of a domain drive; every other drive answers them with
// ILLEGAL REQUEST.
#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "device/byte_order.h"
#include "emulator/commands.h"
#include "emulator/security_domain.h"

namespace emu {
namespace {

namespace sec = proto::sec;

constexpr uint8_t kTableRetriesTag = 12;

// The data-out bytes of a command that must carry at least length of them; null (after the
// failure) when it does not.
const uint8_t* dataOut(Controller& c, const Request& r, Reply& reply, uint32_t length) {
    // The length is a minimum, so a longer transfer passes too. A null result means the reply
    // already holds the failure, and the callers return without failing a second time.
    if (r.direction == plat::storage::kDataOut && r.data && r.length >= length) return r.data;
    c.fail(r, reply, kInvalidFieldInCdb);
    return nullptr;
}

// The slot of CDB byte 3; null (after the failure) for one above 8.
SecuritySlot* slotOf(Controller& c, const Request& r, Reply& reply) {
    // The index is checked before the address is formed. The pointer leads into c.state itself, so
    // what a handler writes through it is a change to the drive's kept state and needs
    // stateChanged.
    uint8_t slot = r.cdb[sec::kSlotOffset];
    if (slot < sec::kSlotCount) return &c.state.security.slots[slot];
    c.fail(r, reply, kInvalidFieldInCdb);
    return nullptr;
}

// The flash sector of the security sector in CDB bytes 3-4; 0 (after the failure) when it lies
// outside the record's hidden request sectors.
uint64_t securitySector(Controller& c, const Request& r, Reply& reply) {
    // Zero can serve as the failure value because a valid result is at least kSecuritySectorBase.
    // With 4 hidden request sectors, sector 0 gives 32, sector 3 gives 35, and sector 4 is
    // refused. Without a record in force the limit is 0, which refuses every sector.
    uint16_t sector = little16(r.cdb + sec::kSectorOffset);
    if (sector < hiddenRequestSectors(c.state)) return kSecuritySectorBase + sector;
    c.fail(r, reply, kLbaOutOfRange);
    return 0;
}

// CDB bytes 3-4, low byte first, choose the table. Both replies are built in one zeroed buffer of
// the retries length, so kTableHiddenLength must not grow beyond kTableRetriesLength. Bytes that
// no field sets go out as zeros.
void readTable(Controller& c, const Request& r, Reply& reply) {
    uint8_t table[sec::kTableRetriesLength] = {};
    switch (little16(r.cdb + 3)) {
    case sec::kTableHidden:
        putLittle16(table + sec::kTableHiddenSectors, hiddenRequestSectors(c.state));
        return Controller::sendIn(r, reply, table, sec::kTableHiddenLength);
    case sec::kTableRetries:
        table[0] = kTableRetriesTag;
        putLittle32(table + sec::kTableRetriesCount, recordRetries(c.state));
        return Controller::sendIn(r, reply, table, sec::kTableRetriesLength);
    default:
        c.fail(r, reply, kInvalidFieldInCdb);
    }
}

// The slot opens when the key stored for it equals its password.
void openSlot(Controller& c, const Request& r, Reply& reply) {
    SecuritySlot* slot = slotOf(c, r, reply);
    if (!slot) return;
    // The result is assigned, not only set when true, so a mismatch closes a slot that was open. A
    // mismatch is not a command failure: the host learns the outcome from the open word of
    // readPassword.
    slot->open = slot->key == slot->password;
    c.stateChanged = true;
}

// The LUNs of the record in force, as the drive will show them from the next plug.
void readInfo(Controller& c, const Request& r, Reply& reply) {
    uint8_t info[sec::kInfoLength] = {};
    const std::vector<LunLayout> luns = c.layoutsInForce();
    // One byte goes to the LUN count, and the division drops a partial entry, so the loop cannot
    // write past info. LUNs beyond that limit are left out of both the count and the entries.
    const size_t count = std::min<size_t>(luns.size(), (sec::kInfoLength - 1) / sec::kInfoEntryLength);
    info[sec::kInfoLunCount] = static_cast<uint8_t>(count);
    for (size_t lun = 0; lun < count; ++lun) {
        uint8_t* entry = info + sec::kInfoFirstEntry + lun * sec::kInfoEntryLength;
        bool cd = luns[lun].kind == LunKind::kCdRom;
        entry[sec::kInfoEntryKind] = cd ? sec::kInfoKindCdRom : sec::kInfoKindRemovable;
        // The shift binds tighter than the mask, so this tests bit lun: a mask of 0x05 flags LUNs
        // 0 and 2.
        if (c.state.security.lunWriteProtect >> lun & 1) entry[sec::kInfoEntryFlags] = sec::kInfoWriteProtectBit;
        // The size comes from shownArea, not straight from the layout, and is cut to the 32 bits
        // of the field.
        putLittle32(entry + sec::kInfoEntrySize, static_cast<uint32_t>(c.shownArea(luns[lun]).sectors));
    }
    Controller::sendIn(r, reply, info, sizeof info);
}

// The data holds the LUN in byte 0, a selector in byte 1 and a little-endian word in bytes 2-3;
// any nonzero word protects, zero unprotects. Another selector or a LUN above 7 changes nothing
// and reports no failure, while missing data has already failed in dataOut.
void write25(Controller& c, const Request& r, Reply& reply) {
    const uint8_t* data = dataOut(c, r, reply, 4);
    if (!data || data[1] != sec::kWrite25WriteProtect || data[0] >= 8) return;
    // The LUN is below 8 here, so the bit fits the byte. For LUN 2 the bit is 0x04: a mask of 0x01
    // becomes 0x05 with a nonzero word, and goes back to 0x01 with zero.
    const uint8_t bit = static_cast<uint8_t>(1u << data[0]);
    uint8_t& mask = c.state.security.lunWriteProtect;
    mask = little16(data + 2) ? mask | bit : mask & ~bit;
    c.stateChanged = true;
}

// Serves the plain commands directly and the keyed ones after their key check. The sector is
// resolved first, so an address out of range is reported even when the direction or length is
// wrong as well.
void moveSector(Controller& c, const Request& r, Reply& reply, bool write) {
    uint64_t sector = securitySector(c, r, reply);
    if (sector == 0) return;
    int expected = write ? plat::storage::kDataOut : plat::storage::kDataIn;
    if (r.direction != expected || !r.data || r.length < proto::kSectorSize)
        return c.fail(r, reply, kInvalidFieldInCdb);
    // Exactly one sector moves, however long the host's buffer is, and transferred reports that
    // length. An image error goes into transportError instead of through c.fail, and transferred
    // is then left alone.
    int error = write ? c.image.write(sector, r.data, proto::kSectorSize)
                      : c.image.read(sector, r.data, proto::kSectorSize);
    if (error) {
        reply.transportError = error;
        return;
    }
    reply.transferred = proto::kSectorSize;
}

// The key travels in the CDB, which leaves the data phase free for the sector itself. The array
// has the same type as SectorKey::key, so the two compare over their full length.
std::array<uint8_t, sec::kKeyLength> cdbKey(const Request& r) {
    std::array<uint8_t, sec::kKeyLength> key{};
    std::memcpy(key.data(), r.cdb + sec::kKeyOffset, key.size());
    return key;
}

// A sector whose key is armed moves only with that key.
void moveKeyedSector(Controller& c, const Request& r, Reply& reply, bool write) {
    auto& keys = c.state.security.sectorKeys;
    // Keys are looked up by security sector number, without kSecuritySectorBase. A sector with no
    // key, or with one that is bound but not armed, moves whatever key the CDB carries. The range
    // check is left to moveSector.
    auto bound = keys.find(little16(r.cdb + sec::kSectorOffset));
    if (bound != keys.end() && bound->second.armed && bound->second.key != cdbKey(r))
        return c.fail(r, reply, kWriteProtected);
    moveSector(c, r, reply, write);
}

// First of two steps: the key is stored unarmed and does not restrict moveKeyedSector until armKey
// is given the same key. The assignment replaces an earlier entry for the sector. securitySector
// is called here just for its range check and its failure reply.
void bindKey(Controller& c, const Request& r, Reply& reply) {
    if (securitySector(c, r, reply) == 0) return;
    c.state.security.sectorKeys[little16(r.cdb + sec::kSectorOffset)] = SectorKey{cdbKey(r), false};
    c.stateChanged = true;
}

// Arms the key bound to the sector; another key than the bound one is refused.
void armKey(Controller& c, const Request& r, Reply& reply) {
    if (securitySector(c, r, reply) == 0) return;
    auto& keys = c.state.security.sectorKeys;
    auto bound = keys.find(little16(r.cdb + sec::kSectorOffset));
    // A sector without a bound key is refused in the same way as a wrong key, so bindKey has to
    // come first. The refusal leaves the entry as it was.
    if (bound == keys.end() || bound->second.key != cdbKey(r)) return c.fail(r, reply, kWriteProtected);
    bound->second.armed = true;
    c.stateChanged = true;
}

// Word 0 is the device's own size for the slot: slot 0 the size of domain 1 of the record in
// force, other slots 0.
void readPassword(Controller& c, const Request& r, Reply& reply) {
    SecuritySlot* slot = slotOf(c, r, reply);
    if (!slot) return;
    uint8_t words[sec::kPasswordReplyLength] = {};
    // recordDomainSize gives the size written in the record, not the one clipped to the flash. For
    // other slots the word keeps the zero from the initializer. The stored password and key bytes
    // are not part of this reply.
    if (r.cdb[sec::kSlotOffset] == 0) putLittle32(words + sec::kPasswordWordSize, recordDomainSize(c.state, 1));
    putLittle32(words + sec::kPasswordWordValue, slot->value);
    putLittle32(words + sec::kPasswordWordOpen, slot->open ? 1 : 0);
    Controller::sendIn(r, reply, words, sizeof words);
}

void writePassword(Controller& c, const Request& r, Reply& reply) {
    SecuritySlot* slot = slotOf(c, r, reply);
    // dataOut runs only when the slot is valid, so a refused command puts one failure into the
    // reply, and null data covers both cases.
    const uint8_t* data = slot ? dataOut(c, r, reply, sec::kPasswordRecordLength) : nullptr;
    if (!data) return;
    // The record starts with a little-endian 32-bit value, which readPassword returns later; the
    // password bytes follow at kPasswordTextOffset and are copied at their full fixed length,
    // padding included.
    slot->value = little32(data);
    std::memcpy(slot->password.data(), data + sec::kPasswordTextOffset, slot->password.size());
    c.stateChanged = true;
}

void writeKey(Controller& c, const Request& r, Reply& reply) {
    SecuritySlot* slot = slotOf(c, r, reply);
    const uint8_t* data = slot ? dataOut(c, r, reply, sec::kSlotKeyLength) : nullptr;
    if (!data) return;
    // openSlot compares the whole array with the password, so the host must pad both in the same
    // way for them to match.
    std::memcpy(slot->key.data(), data, slot->key.size());
    c.stateChanged = true;
}

void getRandom(Controller&, const Request& r, Reply& reply) {
    // The generator is seeded once per thread and then carries on across commands. Each reply byte
    // is the low 8 bits of one 32-bit output.
    thread_local std::mt19937 generator{std::random_device{}()};
    uint8_t bytes[sec::kRandomLength];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
    Controller::sendIn(r, reply, bytes, sizeof bytes);
}

// Commands the device takes without a rule of its own: GOOD, zeros for data in.
void accept(Controller&, const Request& r, Reply& reply) {
    static const uint8_t zeros[proto::kSectorSize] = {};
    Controller::sendIn(r, reply, zeros, sizeof zeros);
}

}  // namespace

void securityCommand(Controller& c, const Request& r, Reply& reply) {
    // The length test comes before byte 1 is read below. A drive of another family gets the same
    // invalid-opcode answer as an unknown subcommand.
    if (!isDomainDrive(c.state) || r.cdbLength < 2) return c.fail(r, reply, kInvalidOpcode);
    switch (r.cdb[1]) {
    case sec::kReadTable:
        // One subcommand code carries two commands, told apart by byte 2: the slot opening and the
        // table read.
        if (r.cdb[2] == sec::kOpenSlotSelect) return openSlot(c, r, reply);
        if (r.cdb[2] == 0) return readTable(c, r, reply);
        return c.fail(r, reply, kInvalidFieldInCdb);
    case sec::kReadInfo: return readInfo(c, r, reply);
    case sec::kWrite25: return write25(c, r, reply);
    case sec::kWriteSector: return moveSector(c, r, reply, true);
    case sec::kReadSector: return moveSector(c, r, reply, false);
    case sec::kWriteKeyedSector: return moveKeyedSector(c, r, reply, true);
    case sec::kReadKeyedSector: return moveKeyedSector(c, r, reply, false);
    case sec::kBindKey: return bindKey(c, r, reply);
    case sec::kArmKey: return armKey(c, r, reply);
    case sec::kReadPassword: return readPassword(c, r, reply);
    case sec::kWritePassword: return writePassword(c, r, reply);
    case sec::kWriteKey: return writeKey(c, r, reply);
    case sec::kGetRandom: return getRandom(c, r, reply);
    // The session steps work on c.session instead of c.state, so they do not mark the state as
    // changed.
    case sec::kSessionOpen:
    case sec::kSessionDeviceKey:
    case sec::kSessionHostKey:
    case sec::kSessionChallenge:
    case sec::kSessionDeviceAnswer:
    case sec::kSessionDeviceChallenge:
    case sec::kSessionHostAnswer:
    case sec::kSessionHostRandom:
    case sec::kSessionDeviceRandom:
    case sec::kSessionClose:
    case sec::kSessionReadType:
    case sec::kSessionSetType: return sessionCommand(c, r, reply);
    case sec::kCommand01:
    case sec::kWrite26:
    case sec::kWrite42:
    case sec::kKeyed66:
    case sec::kKeyed67:
    case sec::kKeyed69:
    case sec::kQuery:
    case sec::kCommandA5:
    case sec::kWriteA7: return accept(c, r, reply);
    default: return c.fail(r, reply, kInvalidOpcode);
    }
}

}  // namespace emu
