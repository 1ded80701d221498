// The hidden domain of a production run: its read/write test, the key data built around a fresh
// device key, the page rewrite that makes the drive take it up, and the proof that the drive can
// use its key in a secure session.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "device/info_pages.h"
#include "device/protocol.h"
#include "device/security_commands.h"
#include "device/standard_commands.h"
#include "engine/domain/on_start.h"
#include "engine/domain/sector_test.h"
#include "engine/sequencer/on_start_a.h"
#include "media/rsa_keys.h"
#include "media/secure_session.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

constexpr uint8_t kHiddenTransfers = 1;  // the sector test moves device sectors from sector 0
constexpr uint32_t kRewriteSettleMs = 10;
constexpr uint32_t kHostRandomBytes = 16;

// The device's key pair (n, e, d, 64 bytes each) with the exponent every made key takes, made
// inside the key lock: 0, or non-zero when no key could be made.
int makeDeviceKey(uint8_t* key, plat::RecursiveLock& keyLock) {
    uint8_t exponent[kRsaNumberLength];
    if (!HostPublicExponent(exponent)) return 1;
    std::lock_guard guard(keyLock);
    return RSA_MakeKey(key, key + kRsaNumberLength, key + 2 * kRsaNumberLength, kRsaKeyBits, exponent);
}

// The device random: its first 16 bytes, one of them replaced by a byte of the host's.
void mixDeviceRandom(uint8_t* area, const uint8_t* deviceRandom) {
    std::memcpy(area, deviceRandom, kHostRandomBytes);
    const int position = std::rand() % kHostRandomBytes;
    area[position] = static_cast<uint8_t>(std::rand());
}

// The "INFO" page and the record last written ("IF2F") as one 1024-byte block: 0; 1 "INFO"
// unreadable; 2 no page or no signature; 4 "IF2F" unreadable.
int readPagePair(uint8_t letter, uint8_t* block) {
    uint8_t page[kInfoPageLength];
    if (NT_ReadInfoBlock(letter, proto::kPageInfo, page) != 0) return 1;
    if (std::memcmp(page, proto::kNoInfoText, proto::kNoInfoLength) == 0 || !HasPageSignature(page)) return 2;
    std::memcpy(block, page, proto::kPageWriteLength);
    if (NT_ReadInfoBlock(letter, proto::kPageIf2f, page) != 0) return 4;
    std::memcpy(block + proto::kPageWriteLength, page, proto::kPageWriteLength);
    return 0;
}

// Writes the block back: 0, or 5 when the write failed.
int writePagePair(uint8_t letter, const uint8_t* block, uint32_t settleMs) {
    if (NT_WriteInfoBlock2(letter, block) != 0) return 5;
    uint8_t sense[kSenseDataLength];
    NT_RequestSense(letter, sense);
    if (settleMs) plat::sleepMs(settleMs);
    return 0;
}

}  // namespace

int COnStart::TestReadWriteHidden(uint8_t letter, uint32_t sectors) {
    plat::debugOut("** COnStart::TestReadWriteHidden");
    Slot->TestItem = TEST_ITEM_FLASH_READWRITE;
    if (sectors == 0) return FailWith(3203, 1);
    return SectorTestTwice(*Slot, letter, sectors, QcFlag, kHiddenTransfers, QcReadWriteTimes, 0, &SectorsPerBlock);
}

int COnStart::TestWriteHiddenArea(uint8_t letter, uint8_t sizeIndex, uint8_t slotA, uint8_t slotB, uint8_t type,
                                  uint8_t makeKey, plat::RecursiveLock* keyLock) {
    plat::debugOut("** COnStart::TestWriteHiddenArea");
    Slot->TestItem = TEST_ITEM_SECURITY_DATA;
    if (!keyLock) return FailWith(3003, 1);
    std::memset(HiddenArea.DeviceKey, 0, sizeof HiddenArea.DeviceKey);
    if (makeKey == 1) {
        plat::debugOut("COnStart::TestWriteHiddenArea, Makekey Start");
        if (makeDeviceKey(HiddenArea.DeviceKey, *keyLock) != 0) return FailWith(3205, 2);
        plat::debugOut("COnStart::TestWriteHiddenArea, Makekey End");
    }
    std::memset(HiddenArea.DeviceRandom, 0, sizeof HiddenArea.DeviceRandom);
    if (type != 0 && slotB != kHiddenNoSlot) {
        uint8_t random[proto::sec::kRandomLength];
        if (NT_SecGetRandom(letter, random, sizeof random) != 0) return FailWith(3206, 3);
        mixDeviceRandom(HiddenArea.DeviceRandom, random);
    }
    if (HiddenArea.DevDoWriteHiddenSecurityArea(letter, Layout.DomainSectors[sizeIndex], slotA, slotB, type,
                                                UnitSectors) != 0)
        return FailWith(3207, 4);
    if (RewriteInfoPages(letter) != 0) return FailWith(3208, 5);
    return 0;
}

int COnStart::RewriteInfoPages(uint8_t letter) {
    uint8_t block[proto::kPagePairWriteLength];
    if (int r = readPagePair(letter, block)) return r;
    return writePagePair(letter, block, kRewriteSettleMs);
}

int COnStart::SetHiddenDomainIndex(uint8_t letter, uint8_t flag) {
    uint8_t block[proto::kPagePairWriteLength];
    if (int r = readPagePair(letter, block)) return r;
    block[proto::kPageWriteLength + proto::record::kHiddenIndex] = flag == 1 ? kNoDomainIndex : 0;
    return writePagePair(letter, block, 0);
}

int COnStart::TestDeviceRSAFunction(uint8_t letter, plat::RecursiveLock* keyLock) {
    plat::debugOut("** COnStart::TestDeviceRSAFunction");
    Slot->TestItem = TEST_ITEM_TEST_RSA;
    // The session proves the key; its session key is not wanted.
    uint8_t sessionKey[proto::sec::kSessionKeyLength];
    return OpenSecureSession(letter, 0, sessionKey, 0, 0, keyLock);
}
