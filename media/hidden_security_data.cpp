/*
 * Builds the hidden area in memory, checks that it descrambles, writes it through the vendor
 * transfers and compares what comes back. The sector helpers share one SectorBuffer and
 * SectorSeed, so each overwrites what the previous one left there. DeviceKey, SlotRecord and
 * DeviceRandom must be filled after Clear and before BuildKeyData, which seals them into KeyBlock
 * as they stand. DevWriteHiddenSecurityHeader writes sectors 19-20, inside the key block's 32, so
 * it has to follow DevDoWriteHiddenSecurityArea, which would overwrite them.
 */
#include "media/hidden_security_data.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "device/hidden_keystream.h"
#include "device/protocol.h"
#include "device/sector_io.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

namespace hidden = proto::hidden;

constexpr uint32_t kSector = 512;
constexpr uint32_t kFillerSectors = 16;
constexpr uint32_t kHidSector = 16, kRecordSector = 17, kKeySector = hidden::kDeviceKeySector, kRandomSector = 26;
constexpr uint32_t kSlotBTypeByte = 409;
constexpr uint32_t kHeaderSector = 19;
constexpr uint8_t kReadBackPreset = 0x55;
constexpr int kVendor = 1;

// Null when memory runs out, which callers turn into a return code. The count is widened first,
// since 8388608 sectors of 512 bytes already overflow 32 bits.
std::unique_ptr<uint8_t[]> sectors(uint32_t count) { return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(count) * kSector]); }

bool typeAccepted(uint8_t type) { return type == 0 || type == 2 || type == 3 || type == 14 || type == 15; }

// Presets the read-back buffer, reads count sectors at lba and compares them with expected.
bool readsBack(uint8_t letter, uint8_t* buffer, uint32_t lba, uint32_t count, const uint8_t* expected) {
    // One buffer serves several reads, so a transfer that reports success but delivers nothing
    // would otherwise be judged on an earlier read's bytes.
    std::memset(buffer, kReadBackPreset, size_t(count) * kSector);
    return NT_ReadSectorsChunked(letter, buffer, lba, count, kVendor) == 0 &&
           std::memcmp(buffer, expected, size_t(count) * kSector) == 0;
}

}  // namespace

// BuildKeyData takes the length from sizeof and fills bytes 114-509 of the sector at random; a
// change of size must be made in the header too.
const uint8_t kHiddenHidDescriptor[114] = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x00, 0x29, 0x01, 0x15, 0x00, 0x25, 0x01,
    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x05, 0x0C, 0x0B, 0x01, 0x00, 0x00, 0xFF, 0x15, 0x00, 0x25,
    0x50, 0x75, 0x08, 0x95, 0x01, 0x81, 0x22, 0x0B, 0x01, 0x00, 0x00, 0xFE, 0x15, 0x80, 0x25, 0x7F,
    0x75, 0x08, 0x95, 0x3B, 0x81, 0x2E, 0x0B, 0x01, 0x00, 0x00, 0xFD, 0x15, 0x80, 0x25, 0x7F, 0x75,
    0x08, 0x95, 0x01, 0x81, 0x2E, 0x05, 0x08, 0x19, 0x01, 0x29, 0x08, 0x15, 0x00, 0x25, 0x01, 0x75,
    0x01, 0x95, 0x08, 0x91, 0x02, 0x09, 0xE0, 0x15, 0x00, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x01, 0x91,
    0x2E, 0x05, 0x08, 0x19, 0x01, 0x29, 0x3C, 0x15, 0x80, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x3C, 0x91,
    0x02, 0xC0};

const uint8_t kHiddenRecord[125] = {
    0x03, 0x00, 0x01, 0x00, 0x27, 0x00, 0x7D, 0x00, 0x00, 0x00, 0x03, 0x7D, 0x0D, 0x00, 0x01, 0x30,
    0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x7D,
    0x0D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x0B, 0x00, 0x03, 0x03, 0x01,
    0x02, 0x03, 0x06, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x08, 0x00, 0x03, 0x00, 0x09, 0x00,
    0x00, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x0C, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0C,
    0x00, 0x01, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x01, 0x00, 0x06, 0x00, 0x10,
    0x00, 0x01, 0x00, 0x06, 0x00, 0x13, 0x00, 0x01, 0x00, 0x12, 0x00, 0x12, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x01, 0x00, 0x06, 0x00};

void THiddenSecurityData::Clear() {
    std::memset(KeyBlock, 0, sizeof KeyBlock);
    std::memset(DeviceKey, 0, sizeof DeviceKey);
    std::memset(SlotRecord, 0, sizeof SlotRecord);
    std::memset(DeviceRandom, 0, sizeof DeviceRandom);
    ScramblerState = 0;
    std::memset(SectorBuffer, 0, sizeof SectorBuffer);
    SectorSeed = 0;
    // The address is mixed in so that two objects cleared in the same tick do not start from the
    // same seed.
    random_.seed(static_cast<uint32_t>(plat::clock().tickMs() ^ reinterpret_cast<uintptr_t>(this)));
}

int THiddenSecurityData::nextRandom() { return static_cast<int>(random_() & 0x7FFF); }

void THiddenSecurityData::StepScrambler() { ScramblerState = keystream::step(ScramblerState); }

void THiddenSecurityData::SeedScrambler() { ScramblerState = keystream::seed(SectorSeed); }

void THiddenSecurityData::ScrambleSector() { keystream::scrambleSector(SectorBuffer, SectorSeed); }

void THiddenSecurityData::ScrambleWithRandomSeed() {
    SectorSeed = randomByte();
    ScrambleSector();
    // Stored only after scrambling, because descrambling has to read it in the clear; whatever the
    // sector held in byte 511 is lost.
    SectorBuffer[hidden::kSeedByte] = SectorSeed;
}

// Works because applying the same keystream twice restores the bytes. Byte 511 held the seed
// itself, so it comes out meaningless and must be left out of compares.
void THiddenSecurityData::DescrambleWithStoredSeed() {
    SectorSeed = SectorBuffer[hidden::kSeedByte];
    ScrambleSector();
}

void THiddenSecurityData::FillScrambledSectors(uint8_t fill, uint32_t n, uint8_t* out) {
    for (uint32_t i = 0; i < n; ++i) {
        std::memset(SectorBuffer, fill, hidden::kMarkByte);
        SectorBuffer[hidden::kMarkByte] = hidden::kMark;
        SectorBuffer[hidden::kSeedByte] = 0;
        ScrambleWithRandomSeed();
        std::memcpy(out + size_t(i) * kSector, SectorBuffer, kSector);
    }
}

void THiddenSecurityData::FillCountedScrambledSectors(uint8_t fill, uint32_t n, uint8_t* out) {
    for (uint32_t i = 0; i < n; ++i) {
        std::memset(SectorBuffer, fill, kSector);
        // The seed wraps after 255, so sector 256 is scrambled with 0 again.
        SectorSeed = static_cast<uint8_t>(i);
        ScrambleSector();
        std::memcpy(out + size_t(i) * kSector, SectorBuffer, kSector);
    }
}

int THiddenSecurityData::ScrambleSectors(const uint8_t* source, uint8_t* destination, uint8_t firstSeed,
                                         uint32_t count) {
    if (source == nullptr || destination == nullptr) return 1;
    for (uint32_t i = 0; i < count; ++i) {
        // Working on a copy lets source and destination be the same buffer. Seeds wrap here too:
        // starting from 250, the seventh sector gets 0.
        std::memcpy(SectorBuffer, source + size_t(i) * kSector, kSector);
        SectorSeed = static_cast<uint8_t>(firstSeed + i);
        ScrambleSector();
        std::memcpy(destination + size_t(i) * kSector, SectorBuffer, kSector);
    }
    return 0;
}

void THiddenSecurityData::sealKeySector(uint32_t index, const uint8_t* content, uint32_t length, bool randomTail,
                                        uint8_t* plain) {
    std::memset(SectorBuffer, 0, kSector);
    if (length) std::memcpy(SectorBuffer, content, length);
    // Random bytes are drawn in call order, the tail first and the seed after it, so moving a seal
    // changes the bytes that a fixed SeedRandom value gives.
    if (randomTail)
        for (uint32_t i = length; i < hidden::kMarkByte; ++i) SectorBuffer[i] = randomByte();
    SectorBuffer[hidden::kMarkByte] = hidden::kMark;
    uint8_t* plainSector = plain + index * kSector;
    // Taken before scrambling, as this is what BuildKeyData later checks the descrambled sector
    // against.
    std::memcpy(plainSector, SectorBuffer, kSector);
    ScrambleWithRandomSeed();
    plainSector[hidden::kSeedByte] = SectorSeed;
    std::memcpy(KeyBlock + index * kSector, SectorBuffer, kSector);
}

// Seals blanks first and then overwrites chosen sectors, so equal slot numbers leave only slot B's
// record. A refused argument returns with KeyBlock already partly built.
int THiddenSecurityData::BuildKeyData(uint8_t slotA, uint8_t slotB, uint8_t type) {
    auto plain = std::make_unique<uint8_t[]>(kHiddenKeyBlockBytes);
    auto check = std::make_unique<uint8_t[]>(kHiddenKeyBlockBytes);
    std::memset(KeyBlock, 0, sizeof KeyBlock);
    std::memset(plain.get(), 0, kHiddenKeyBlockBytes);
    std::memset(check.get(), 0, kHiddenKeyBlockBytes);
    for (uint32_t s = 0; s < kFillerSectors; ++s) sealKeySector(s, nullptr, 0, false, plain.get());
    if (slotA != kHiddenNoSlot) {
        if (slotA > 8) return 1;
        sealKeySector(slotA, SlotRecord, sizeof SlotRecord, false, plain.get());
    }
    if (slotB != kHiddenNoSlot) {
        if (slotB > 8) return 2;
        if (!typeAccepted(type)) return 3;
        uint8_t content[kSlotBTypeByte + 1] = {};
        content[kSlotBTypeByte] = type;
        sealKeySector(slotB, content, sizeof content, false, plain.get());
    }
    sealKeySector(kHidSector, kHiddenHidDescriptor, sizeof kHiddenHidDescriptor, true, plain.get());
    sealKeySector(kRecordSector, kHiddenRecord, sizeof kHiddenRecord, true, plain.get());
    sealKeySector(kKeySector, DeviceKey, sizeof DeviceKey, true, plain.get());
    sealKeySector(kRandomSector, DeviceRandom, sizeof DeviceRandom, true, plain.get());
    // Sector 26 is passed over because a blank seal here would wipe out the random value just
    // placed in it.
    for (uint32_t s = kKeySector + 1; s < kHiddenKeyBlockSectors; ++s)
        if (s != kRandomSector) sealKeySector(s, nullptr, 0, false, plain.get());
    for (uint32_t s = 0; s < kHiddenKeyBlockSectors; ++s) {
        std::memcpy(SectorBuffer, KeyBlock + s * kSector, kSector);
        DescrambleWithStoredSeed();
        std::memcpy(check.get() + s * kSector, SectorBuffer, kSector);
        if (std::memcmp(check.get() + s * kSector, plain.get() + s * kSector, hidden::kSeedByte) != 0) return 5;
    }
    return 0;
}

int THiddenSecurityData::DevDoWriteHiddenSecurityArea(uint8_t letter, uint32_t n, uint8_t slotA, uint8_t slotB,
                                                      uint8_t type, uint16_t u) {
    plat::debugOut("THiddenSecurityData::DevDoWriteHiddenSecurityArea");
    if (BuildKeyData(slotA, slotB, type) != 0) return 1;
    if (NT_WriteSectors(letter, 0, kHiddenKeyBlockSectors, KeyBlock, kVendor) != 0) return 2;
    // n must be at least 1: zero leaves both pointers null and ends in code 3, after the key block
    // has been written.
    auto a = n ? sectors(n) : nullptr, b = n ? sectors(n) : nullptr;
    if (!a || !b) return 3;
    FillScrambledSectors(0xFF, n, a.get());
    FillCountedScrambledSectors(0, n, b.get());
    for (uint32_t i = 0; i < n; ++i) {
        std::memcpy(SectorBuffer, a.get() + size_t(i) * kSector, kSector);
        DescrambleWithStoredSeed();
        // Byte 510 is left out, as it holds the mark and not the fill.
        if (std::any_of(SectorBuffer, SectorBuffer + hidden::kMarkByte, [](uint8_t x) { return x != 0xFF; })) return 4;
    }
    for (uint32_t i = 0; i < n; ++i) {
        std::memcpy(SectorBuffer, b.get() + size_t(i) * kSector, kSector);
        // These sectors carry no stored seed, so it is rebuilt from the position, and all 512
        // bytes must return to zero.
        SectorSeed = static_cast<uint8_t>(i);
        ScrambleSector();
        if (std::any_of(SectorBuffer, SectorBuffer + kSector, [](uint8_t x) { return x != 0; })) return 5;
    }
    // For n = 100 the first filler covers sectors 32-131 and the second 132-231.
    const uint32_t fillerA = kHiddenKeyBlockSectors, fillerB = kHiddenKeyBlockSectors + n;
    if (NT_WriteSectorsChunked(letter, a.get(), fillerA, n, kVendor) != 0) return 6;
    if (NT_WriteSectorsChunked(letter, b.get(), fillerB, n, kVendor) != 0) return 7;
    auto back = sectors(std::max(n, kHiddenKeyBlockSectors));
    if (!back) return 8;
    if (!readsBack(letter, back.get(), 0, kHiddenKeyBlockSectors, KeyBlock)) return 9;
    if (!readsBack(letter, back.get(), fillerA, n, a.get())) return 10;
    if (!readsBack(letter, back.get(), fillerB, n, b.get())) return 11;
    // With n = 100 and u = 256, 232 sectors are used, the total rounds up to 256 and 24 are padded
    // from sector 232. A u of 0 means no padding.
    const uint64_t used = 2ull * n + kHiddenKeyBlockSectors;
    const uint64_t whole = u ? (used + u - 1) / u * u : used;
    const uint32_t padding = static_cast<uint32_t>(whole - used);
    if (padding) {
        auto pad = sectors(padding);
        if (!pad) return 12;
        // Scales 0..32767 onto 0..255, where only 32767 itself gives 255. The padding is the one
        // part that is not read back.
        for (size_t i = 0; i < size_t(padding) * kSector; ++i) pad[i] = static_cast<uint8_t>(nextRandom() * 255 / 32767);
        if (NT_WriteSectorsChunked(letter, pad.get(), static_cast<uint32_t>(used), padding, kVendor) != 0) return 13;
    }
    plat::debugOut("THiddenSecurityData::DevDoWriteHiddenSecurityArea End");
    return 0;
}

int THiddenSecurityData::DevWriteHiddenSecurityHeader(uint8_t letter, const uint8_t* block, uint8_t* work) {
    if (block == nullptr || work == nullptr) return 1;
    // Cleared before block is read, so the two buffers must not overlap.
    std::memset(work, 0, 2 * kSector);
    std::memcpy(SectorBuffer, block, kSector);
    ScrambleWithRandomSeed();
    std::memcpy(work, SectorBuffer, kSector);
    std::memcpy(SectorBuffer, block + kSector, kSector);
    // The seed will replace byte 511, so its value moves to 509 first, at the cost of what 509
    // held.
    SectorBuffer[509] = SectorBuffer[511];
    ScrambleWithRandomSeed();
    std::memcpy(work + kSector, SectorBuffer, kSector);

    std::memcpy(SectorBuffer, work, kSector);
    DescrambleWithStoredSeed();
    // The first half has no such move: its byte 511 is not kept, and only bytes 0-509 are
    // compared.
    if (std::memcmp(SectorBuffer, block, 510) != 0) return 1;
    std::memcpy(SectorBuffer, work + kSector, kSector);
    DescrambleWithStoredSeed();
    // Bytes 0-508 are compared directly, and 509 against byte 1023 of block, where its value came
    // from.
    if (std::memcmp(SectorBuffer, block + kSector, 509) != 0) return 2;
    if (SectorBuffer[509] != block[2 * kSector - 1]) return 3;
    if (NT_WriteSectorsChunked(letter, work, kHeaderSector, 2, kVendor) != 0) return 4;
    return 0;
}
