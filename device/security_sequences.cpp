/*
 * Combines single security commands into loops over sectors and into write-then-check sequences
 * for slots. Each sequence stops at the first failing step and returns a code for that step;
 * nothing already written is undone. The sector loops refuse a bad run before the first command,
 * then walk it with eachSector or, where a sector needs two commands, with their own loop. Slot
 * functions judge success by words read back from the device, not just by the command results.
 * Default passwords, the hint and the customer key come from settings looked up at each call.
 */
#include "device/security_sequences.h"

#include <algorithm>
#include <cstring>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "device/security_commands.h"
#include "platform/sys/clock.h"
#include "platform/sys/settings.h"

namespace {

namespace sec = proto::sec;

constexpr uint32_t kSlotOpenPauseMs = 200;
constexpr size_t kPasswordHintLength = 8;
constexpr size_t kCustomerKeyLength = 4;
constexpr uint32_t kSectorNumbers = 0x10000;
// Flags byte of the second entry in the information reply: the first entry's offset, plus one
// entry length, plus the flags offset within an entry.
constexpr uint32_t kLunOneFlags = sec::kInfoFirstEntry + sec::kInfoEntryLength + sec::kInfoEntryFlags;

// Runs step for each sector of the run; 2 at the first failure.
template <typename Step>
int eachSector(uint16_t first, uint16_t count, Step step) {
    // The 32-bit counter keeps the byte offset from wrapping: the last sector of a 65,535-sector
    // run lies at 65,534 x 512 = 33,553,408. The cast of first + i loses nothing because callers
    // have already passed runRefused.
    for (uint32_t i = 0; i < count; ++i)
        if (step(static_cast<uint16_t>(first + i), i * proto::kSectorSize) != 0) return 2;
    return 0;
}

bool runRefused(uint16_t first, uint16_t count) { return count == 0 || !SecSectorRunFits(first, count); }

// The offset at counts bytes, not words.
uint32_t word(const uint8_t* reply, uint32_t at) { return little32(reply + at); }

// Writes a slot's record: the value and at most 16 password characters, zero-filled.
int writePasswordRecord(uint8_t letter, uint8_t slot, uint32_t value, const char* text, size_t length) {
    uint8_t record[sec::kPasswordRecordLength] = {};
    putLittle32(record, value);
    // Longer text is cut silently, so a caller that must reject it checks the length first, as
    // SetSlotPassword does. Text of full length is stored without a terminating zero.
    std::memcpy(record + sec::kPasswordTextOffset, text, std::min<size_t>(length, sec::kPasswordTextLength));
    return NT_SecWritePassword(letter, slot, record, sizeof record);
}

}  // namespace

// First 0xFFFF with count 1 adds up to 0x10000 and fits; count 2 does not. The 64-bit sum keeps
// large 32-bit arguments from wrapping round to a small total.
bool SecSectorRunFits(uint32_t first, uint32_t count) { return uint64_t(first) + count <= kSectorNumbers; }

int NT_SecWriteSectors(uint8_t letter, uint16_t first, uint16_t count, const uint8_t* buffer) {
    if (buffer == nullptr || runRefused(first, count)) return 1;
    return eachSector(first, count, [&](uint16_t sector, uint32_t at) {
        return NT_SecWriteSector(letter, sector, buffer + at, proto::kSectorSize);
    });
}

int NT_SecReadSectors(uint8_t letter, uint16_t first, uint16_t count, uint32_t value, uint8_t* buffer) {
    if (buffer == nullptr || runRefused(first, count)) return 1;
    // If a sector fails, those read before it stay in the buffer and those after it remain zero.
    std::memset(buffer, 0, uint32_t(count) * proto::kSectorSize);
    return eachSector(first, count, [&](uint16_t sector, uint32_t at) {
        return NT_SecReadSector(letter, sector, value, buffer + at, proto::kSectorSize);
    });
}

int NT_SecKeyed6465Sectors(uint8_t letter, uint16_t first, uint16_t count, const uint8_t* key) {
    if (key == nullptr || runRefused(first, count)) return 1;
    // Both commands go to one sector before the next is touched. A result of 3 therefore means
    // that the failing sector took FF 64 but not FF 65, while earlier sectors took both.
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t sector = static_cast<uint16_t>(first + i);
        if (NT_SecKeyed64(letter, sector, key) != 0) return 2;
        if (NT_SecKeyed65(letter, sector, key) != 0) return 3;
    }
    return 0;
}

int NT_SecKeyed69Sectors(uint8_t letter, uint16_t first, uint16_t count, const void* pointer) {
    if (pointer == nullptr || runRefused(first, count)) return 1;
    return eachSector(first, count, [&](uint16_t sector, uint32_t) { return NT_SecKeyed69(letter, sector); });
}

int NT_SecWriteKeyedSectors(uint8_t letter, uint16_t first, uint16_t count, const uint8_t* key,
                            const uint8_t* buffer) {
    if (key == nullptr || buffer == nullptr || runRefused(first, count)) return 1;
    return eachSector(first, count, [&](uint16_t sector, uint32_t at) {
        return NT_SecWriteKeyedSector(letter, sector, key, buffer + at, proto::kSectorSize);
    });
}

int NT_SecReadKeyedSectors(uint8_t letter, uint16_t first, uint16_t count, const uint8_t* key, uint8_t* buffer) {
    if (key == nullptr || buffer == nullptr || runRefused(first, count)) return 1;
    std::memset(buffer, 0, uint32_t(count) * proto::kSectorSize);
    return eachSector(first, count, [&](uint16_t sector, uint32_t at) {
        return NT_SecReadKeyedSector(letter, sector, key, buffer + at, proto::kSectorSize);
    });
}

int CheckSecInfoFlag(uint8_t letter, uint8_t flag) {
    uint8_t info[sec::kInfoCopyLength] = {};
    if (NT_SecReadInfo(letter, info) != 0) return 1;
    const bool set = (info[kLunOneFlags] & sec::kInfoWriteProtectBit) != 0;
    // Any flag other than 1 means the bit is expected clear: with the bit set, flag 1 returns 0
    // and flag 0 returns 2.
    return set == (flag == 1) ? 0 : 2;
}

int SetSlotKey(uint8_t letter, uint8_t slot, const uint8_t* key) {
    if (key == nullptr || slot >= sec::kSlotCount) return 1;
    if (NT_SecWriteKey(letter, slot, key, sec::kSlotKeyLength) != 0) return 2;
    // The key must be written before the slot is opened, and the state is read only after the
    // pause. Success of this command alone is not taken as proof that the slot opened.
    if (NT_SecCommand0001(letter, slot) != 0) return 3;
    plat::sleepMs(kSlotOpenPauseMs);
    uint8_t reply[sec::kPasswordReplyLength];
    if (NT_SecReadPassword(letter, slot, reply) != 0) return 4;
    return word(reply, sec::kPasswordWordOpen) != 0 ? 0 : 5;
}

int SetSlotPassword(uint8_t letter, uint8_t slot, uint32_t value, const char* password, uint32_t expected) {
    if (slot >= sec::kSlotCount || password == nullptr || expected == 0 || value == 0) return 1;
    const size_t length = std::strlen(password);
    if (length > sec::kPasswordTextLength) return 1;
    if (writePasswordRecord(letter, slot, value, password, length) != 0) return 2;
    uint8_t reply[sec::kPasswordReplyLength];
    if (NT_SecReadPassword(letter, slot, reply) != 0) return 3;
    // The reply is laid out differently from the record: value is written first in the record but
    // returns in word 1, while word 0 is compared with expected. The password text itself is not
    // compared.
    if (word(reply, sec::kPasswordWordSize) != expected) return 4;
    if (word(reply, sec::kPasswordWordValue) != value) return 5;
    if (word(reply, sec::kPasswordWordReserved) != 0) return 6;
    return 0;
}

int WriteVerifySecSector(uint8_t letter, uint16_t sector, const uint8_t* buffer) {
    if (buffer == nullptr) return 1;
    if (NT_SecWriteSector(letter, sector, buffer, proto::kSectorSize) != 0) return 2;
    uint8_t back[proto::kSectorSize] = {};
    // The read command needs a value, and the first four bytes of the data just written are
    // passed, little-endian.
    if (NT_SecReadSector(letter, sector, little32(buffer), back, sizeof back) != 0) return 3;
    return std::memcmp(back, buffer, sizeof back) == 0 ? 0 : 4;
}

std::string DefaultSecurePassword() { return plat::setting("DefaultSecurePassword", "7395"); }

std::string PasswordHint() { return plat::setting("PasswordHint", "WQLB7395").substr(0, kPasswordHintLength); }

std::array<uint8_t, 16> PasswordReference() {
    // Without its own setting the reference follows DefaultSecurePassword, so changing that
    // setting changes both.
    const std::string text = plat::setting("PasswordReference", DefaultSecurePassword());
    std::array<uint8_t, 16> value{};
    // A 4-character text fills bytes 0 to 3 and leaves twelve zeros; text beyond 16 bytes is
    // ignored.
    std::memcpy(value.data(), text.data(), std::min(text.size(), value.size()));
    return value;
}

std::optional<std::array<uint8_t, 7>> CustomerKey() {
    const std::string text = plat::setting("CustomerKey", "");
    // Any other length yields no key at all, never a shortened or padded one, so callers must
    // handle the empty optional.
    if (text.size() != kCustomerKeyLength) return std::nullopt;
    std::array<uint8_t, 7> key{};
    std::memcpy(key.data(), text.data(), text.size());
    return key;
}

int SetDefaultSecPassword(uint8_t letter) {
    if (NT_SecWrite26(letter, 0, 4) != 0) return 1;
    uint8_t reply[sec::kPasswordReplyLength];
    if (NT_SecReadPassword(letter, 0, reply) != 0) return 2;
    // Goes on only if slot 0 has value 0 and is not reported open, so an existing record is not
    // overwritten.
    if (word(reply, sec::kPasswordWordValue) != 0 || word(reply, sec::kPasswordWordOpen) == 1) return 3;
    const std::string password = DefaultSecurePassword();
    // The value written is the size the device has just reported in word 0. If that is 2048, the
    // record starts 00 08 00 00 and the final read must show 2048 in both word 0 and word 1.
    if (writePasswordRecord(letter, 0, word(reply, sec::kPasswordWordSize), password.data(), password.size()) != 0)
        return 4;
    if (NT_SecReadPassword(letter, 0, reply) != 0) return 5;
    const uint32_t size = word(reply, sec::kPasswordWordSize);
    // The test for zero matters because two zero words would otherwise count as a match.
    return size != 0 && word(reply, sec::kPasswordWordValue) == size ? 0 : 6;
}
