/*
 * Builds the 12-byte CDBs of operation FF and hands them to the send layer. Each CDB starts in
 * securityCdb; sectorCdb adds a sector number to it, and keyedCdb adds a key to that. The public
 * functions check pointers and lengths before they send, so a refused argument reaches no device.
 * Commands that exist both by letter and by drive number share one helper, which takes a selector.
 * No state is kept between calls, so any required order of commands is up to the caller.
 */
#include "device/security_commands.h"

#include <cstring>

#include "device/byte_order.h"
#include "device/command_send.h"
#include "device/protocol.h"

namespace {

namespace sec = proto::sec;

// Used by the A7 command alone; the other sends here leave the timeout argument out.
constexpr uint32_t kA7TimeoutSeconds = 40;

// Only NT_SecCommand0001 and NT_SecCommand0101 pass a select; for the other commands byte 2 stays
// 0.
Cdb securityCdb(uint8_t sub, uint8_t select = 0) {
    return Cdb(kCdb12).set(0, proto::kOpSecurity).set(1, sub).set(2, select);
}

// The sector goes in low byte first: sector 0x0102 is sent as 02 01.
Cdb sectorCdb(uint8_t sub, uint16_t sector) {
    return securityCdb(sub).little16(sec::kSectorOffset, sector);
}

// No key length is passed along, so key must point to kKeyLength bytes. Callers check it for null
// first.
Cdb keyedCdb(uint8_t sub, uint16_t sector, const uint8_t* key) {
    return sectorCdb(sub, sector).text(sec::kKeyOffset, reinterpret_cast<const char*>(key), sec::kKeyLength);
}

// For commands whose whole argument fits in the CDB, hence no data phase. The null check here also
// serves the four wrappers 64 to 67, which have none of their own.
int sendKeyed(uint8_t sub, uint8_t letter, uint16_t sector, const uint8_t* key) {
    if (key == nullptr) return kResultRefused;
    return SendToLetter(letter, keyedCdb(sub, sector, key), kNoData, 0, nullptr);
}

// Reads into a zeroed local reply and copies `keep` bytes out only when the command succeeded.
int readThrough(int selector, int target, const Cdb& cdb, uint32_t length, uint8_t* out, uint32_t keep) {
    // Sized for the longest reply, so length and keep must not exceed kInfoLength. The callers ask
    // for 20 bytes and keep 20, or ask for 512 and keep 65.
    uint8_t reply[sec::kInfoLength] = {};
    int r = SendBySelector(selector, target, cdb, kDataIn, length, reply);
    if (r == 0) std::memcpy(out, reply, keep);
    return r;
}

int readTable(int selector, int target, uint16_t index, uint8_t* buffer, uint32_t length) {
    if (buffer == nullptr || length == 0 || length > kMaxTransferLength) return kResultRefused;
    // Cleared only after the length check, so a refused length never writes to the buffer.
    std::memset(buffer, 0, length);
    // Index and length are little-endian: index 0x0102 with length 512 fills bytes 3 to 8 with 02
    // 01 00 02 00 00, and the tag follows in byte 9.
    Cdb cdb = securityCdb(sec::kReadTable).little16(3, index).little32(5, length).set(9, sec::kTableTag);
    return SendBySelector(selector, target, cdb, kDataIn, length, buffer);
}

int readPassword(int selector, int target, uint8_t slot, uint8_t* out) {
    if (out == nullptr) return kResultRefused;
    // After a failed read the caller finds zeros here, not an older record. readInfo differs: it
    // leaves out untouched on failure.
    std::memset(out, 0, sec::kPasswordReplyLength);
    Cdb cdb = securityCdb(sec::kReadPassword).set(sec::kSlotOffset, slot);
    return readThrough(selector, target, cdb, sec::kPasswordReplyLength, out, sec::kPasswordReplyLength);
}

int readInfo(int selector, int target, uint8_t* out) {
    if (out == nullptr) return kResultRefused;
    // The full 512 bytes are requested (00 02 00 00 from byte 3), although only the first 65 reach
    // the caller.
    Cdb cdb = securityCdb(sec::kReadInfo).little32(3, sec::kInfoLength);
    return readThrough(selector, target, cdb, sec::kInfoLength, out, sec::kInfoCopyLength);
}

int write26(int selector, int target, uint8_t a, uint16_t word) {
    // The word follows a directly, low byte first: a = 0 and word = 4 are sent as 00 04 00.
    uint8_t data[3] = {a};
    putLittle16(data + 1, word);
    return SendBySelector(selector, target, securityCdb(sec::kWrite26), kDataOut, sizeof data, data);
}

}  // namespace

int NT_SecReadTable(uint8_t letter, uint16_t index, uint8_t* buffer, uint32_t length) {
    return readTable(kSelectLetter, letter, index, buffer, length);
}

int NT_SecReadTableByDrive(int drive, uint16_t index, uint8_t* buffer, uint32_t length) {
    return readTable(kSelectDrive, drive, index, buffer, length);
}

int NT_SecWritePassword(uint8_t letter, uint8_t slot, const uint8_t* record, uint32_t recordLength) {
    // recordLength is a minimum: a longer record is accepted, but only its first
    // kPasswordRecordLength bytes are sent.
    if (record == nullptr || recordLength < sec::kPasswordRecordLength) return kResultRefused;
    Cdb cdb = securityCdb(sec::kWritePassword).set(sec::kSlotOffset, slot);
    // The send function takes one non-const pointer for both directions, hence the cast; with
    // kDataOut the record is the source.
    return SendToLetter(letter, cdb, kDataOut, sec::kPasswordRecordLength, const_cast<uint8_t*>(record));
}

int NT_SecReadPassword(uint8_t letter, uint8_t slot, uint8_t* out) {
    return readPassword(kSelectLetter, letter, slot, out);
}

int NT_SecReadPasswordByDrive(int drive, uint8_t slot, uint8_t* out) {
    return readPassword(kSelectDrive, drive, slot, out);
}

int NT_SecReadInfo(uint8_t letter, uint8_t* out) { return readInfo(kSelectLetter, letter, out); }

int NT_SecReadInfoByDrive(int drive, uint8_t* out) { return readInfo(kSelectDrive, drive, out); }

int NT_SecQuery(uint8_t letter, uint8_t a, uint32_t value, uint8_t type, uint32_t* out) {
    if (type > 2 || out == nullptr) return kResultRefused;
    uint8_t reply[4] = {};
    Cdb cdb = securityCdb(sec::kQuery).set(3, a).little32(4, value).set(8, type);
    // The reply starts as zeros and is converted whatever the result, so out is also written when
    // the command fails; test the result before using it. Reply bytes 10 02 00 00 give 0x210, or
    // 528.
    int r = SendToLetter(letter, cdb, kDataIn, sizeof reply, reply);
    *out = little32(reply);
    return r;
}

int NT_SecGetRandom(uint8_t letter, uint8_t* buffer, uint32_t bufferLength) {
    // A larger buffer is allowed, but bytes beyond kRandomLength are not requested and keep their
    // contents.
    if (buffer == nullptr || bufferLength < sec::kRandomLength) return kResultRefused;
    return SendToLetter(letter, securityCdb(sec::kGetRandom), kDataIn, sec::kRandomLength, buffer);
}

int NT_SecWriteSector(uint8_t letter, uint16_t sector, const uint8_t* buffer, uint32_t bufferLength) {
    if (buffer == nullptr || bufferLength < proto::kSectorSize) return kResultRefused;
    return SendToLetter(letter, sectorCdb(sec::kWriteSector, sector), kDataOut, proto::kSectorSize,
                        const_cast<uint8_t*>(buffer));
}

int NT_SecReadSector(uint8_t letter, uint16_t sector, uint32_t value, uint8_t* buffer, uint32_t bufferLength) {
    // The buffer is not cleared here, so it may hold old data after a failure; NT_SecReadSectors
    // clears its whole run itself.
    if (buffer == nullptr || bufferLength < proto::kSectorSize) return kResultRefused;
    Cdb cdb = sectorCdb(sec::kReadSector, sector).little32(sec::kValueOffset, value);
    return SendToLetter(letter, cdb, kDataIn, proto::kSectorSize, buffer);
}

int NT_SecWriteKey(uint8_t letter, uint8_t slot, const uint8_t* key, uint32_t keyLength) {
    if (key == nullptr || keyLength < sec::kSlotKeyLength) return kResultRefused;
    Cdb cdb = securityCdb(sec::kWriteKey).set(sec::kSlotOffset, slot);
    return SendToLetter(letter, cdb, kDataOut, sec::kSlotKeyLength, const_cast<uint8_t*>(key));
}

int NT_SecCommandA5(uint8_t letter, uint8_t slot) {
    // The slot travels in the CDB, so the data-out transfer has length 0.
    return SendToLetter(letter, securityCdb(sec::kCommandA5).set(sec::kSlotOffset, slot), kDataOut, 0, nullptr);
}

int NT_SecCommand0001(uint8_t letter, uint8_t slot) {
    Cdb cdb = securityCdb(sec::kOpenSlot, sec::kOpenSlotSelect).set(sec::kSlotOffset, slot);
    return SendToLetter(letter, cdb, kNoData, 0, nullptr);
}

int NT_SecWrite25(uint8_t letter, uint8_t a, uint8_t b, uint16_t word) {
    // Sent as a, b, then the word low byte first: 1, 2 and 0x0304 become 01 02 04 03.
    uint8_t data[4] = {a, b};
    putLittle16(data + 2, word);
    return SendToLetter(letter, securityCdb(sec::kWrite25), kDataOut, sizeof data, data);
}

int NT_SecWrite26(uint8_t letter, uint8_t a, uint16_t word) { return write26(kSelectLetter, letter, a, word); }

int NT_SecWrite26ByDrive(int drive, uint8_t a, uint16_t word) { return write26(kSelectDrive, drive, a, word); }

int NT_SecWriteA7ByDrive(int drive, uint8_t slot, const uint8_t* buffer, uint32_t length) {
    if (buffer == nullptr || length < sec::kSlotKeyLength) return kResultRefused;
    Cdb cdb = securityCdb(sec::kWriteA7).set(sec::kSlotOffset, slot);
    return SendBySelector(kSelectDrive, drive, cdb, kDataOut, sec::kSlotKeyLength, const_cast<uint8_t*>(buffer),
                          kA7TimeoutSeconds);
}

int NT_SecWrite42(uint8_t letter, uint8_t a, uint32_t address, uint32_t count, const uint8_t* buffer, uint32_t unit) {
    // With unit 8, count 16 gives 16 x 8 x 512 = 65,536 bytes, the most allowed, and count 17 is
    // refused. A zero count moves no data, so a null buffer is then accepted.
    const uint64_t bytes = uint64_t(count) * unit * proto::kSectorSize;
    if (bytes > kMaxTransferLength || (bytes > 0 && buffer == nullptr)) return kResultRefused;
    // Address and count are big-endian here, unlike the little-endian fields of the other
    // commands. The count is sent in units, not multiplied out to sectors.
    Cdb cdb = securityCdb(sec::kWrite42).set(3, a).big32(4, address).big32(8, count);
    return SendToLetter(letter, cdb, kDataOut, uint32_t(bytes), const_cast<uint8_t*>(buffer));
}

int NT_SecCommand0101(uint8_t letter, uint32_t value1, uint32_t value2) {
    // The two values fill bytes 0 to 7, low byte first; the last four bytes are sent as zeros.
    uint8_t data[12] = {};
    putLittle32(data, value1);
    putLittle32(data + 4, value2);
    return SendToLetter(letter, securityCdb(sec::kCommand01, sec::kCommand01Select), kDataOut, sizeof data, data);
}

int NT_SecWriteKeyedSector(uint8_t letter, uint16_t sector, const uint8_t* key, const uint8_t* buffer,
                           uint32_t bufferLength) {
    if (key == nullptr || buffer == nullptr || bufferLength < proto::kSectorSize) return kResultRefused;
    return SendToLetter(letter, keyedCdb(sec::kWriteKeyedSector, sector, key), kDataOut, proto::kSectorSize,
                        const_cast<uint8_t*>(buffer));
}

int NT_SecReadKeyedSector(uint8_t letter, uint16_t sector, const uint8_t* key, uint8_t* buffer,
                          uint32_t bufferLength) {
    if (key == nullptr || buffer == nullptr || bufferLength < proto::kSectorSize) return kResultRefused;
    // Clears one sector only, even if bufferLength is larger, so a failed read does not leave
    // earlier contents in it.
    std::memset(buffer, 0, proto::kSectorSize);
    return SendToLetter(letter, keyedCdb(sec::kReadKeyedSector, sector, key), kDataIn, proto::kSectorSize, buffer);
}

int NT_SecKeyed64(uint8_t letter, uint16_t sector, const uint8_t* key) { return sendKeyed(sec::kBindKey, letter, sector, key); }
int NT_SecKeyed65(uint8_t letter, uint16_t sector, const uint8_t* key) { return sendKeyed(sec::kArmKey, letter, sector, key); }
int NT_SecKeyed66(uint8_t letter, uint16_t sector, const uint8_t* key) { return sendKeyed(sec::kKeyed66, letter, sector, key); }
int NT_SecKeyed67(uint8_t letter, uint16_t sector, const uint8_t* key) { return sendKeyed(sec::kKeyed67, letter, sector, key); }

int NT_SecKeyed69(uint8_t letter, uint16_t sector) {
    return SendToLetter(letter, sectorCdb(sec::kKeyed69, sector), kNoData, 0, nullptr);
}
