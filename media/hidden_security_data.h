// The hidden security area: a key block of 32 scrambled sectors (the device's RSA key, its random
// value, a HID report descriptor, a fixed record, slot records), two scrambled filler areas and
// random padding up to the next flash unit, written through the vendor transfers and read back.
// Every sector is scrambled with the shared keystream; a random seed is kept in its byte 511.
#pragma once

#include <cstdint>
#include <random>

inline constexpr uint32_t kHiddenKeyBlockSectors = 32;
inline constexpr uint32_t kHiddenKeyBlockBytes = kHiddenKeyBlockSectors * 512;
inline constexpr uint8_t kHiddenNoSlot = 0xFF;

// The 114-byte HID report descriptor of key-block sector 16 and the 125-byte record of sector 17.
extern const uint8_t kHiddenHidDescriptor[114];
extern const uint8_t kHiddenRecord[125];

class THiddenSecurityData {
public:
    THiddenSecurityData() { Clear(); }

    // Every member zero; the builder's own random generator seeded from the clock.
    void Clear();
    // Seeds the random generator, so that a test sees the same bytes every time.
    void SeedRandom(uint32_t seed) { random_.seed(seed); }

    void StepScrambler();
    void SeedScrambler();
    // Scrambles (or descrambles) SectorBuffer with the keystream of SectorSeed.
    void ScrambleSector();
    // SectorSeed := a random byte; scramble; byte 511 := the seed.
    void ScrambleWithRandomSeed();
    // SectorSeed := byte 511; scramble: bytes 0-510 come back plain.
    void DescrambleWithStoredSeed();
    // n sectors of 510 fill bytes and 0x88, each scrambled with its own random seed.
    void FillScrambledSectors(uint8_t fill, uint32_t n, uint8_t* out);
    // n sectors of 512 fill bytes scrambled with the seeds 0, 1, 2, ... (not stored).
    void FillCountedScrambledSectors(uint8_t fill, uint32_t n, uint8_t* out);
    // count sectors with the seeds first, first + 1, ...: 0, or 1 for a missing buffer.
    int ScrambleSectors(const uint8_t* source, uint8_t* destination, uint8_t firstSeed, uint32_t count);

    // 0; 1 slot A above 8; 2 slot B above 8; 3 a type other than 0, 2, 3, 14, 15; 5 the block
    // does not descramble. kHiddenNoSlot: no slot sector.
    int BuildKeyData(uint8_t slotA, uint8_t slotB, uint8_t type);
    // The whole area for a hidden size of n sectors and a flash unit of u sectors: 0, or 1-13 as
    // the steps fail (see the steps).
    int DevDoWriteHiddenSecurityArea(uint8_t letter, uint32_t n, uint8_t slotA, uint8_t slotB, uint8_t type, uint16_t u);
    // The "INFO" page and the configuration record (block, 1024 bytes) scrambled into hidden
    // sectors 19-20 through the work buffer (1024 bytes): 0; 1-3 a half does not descramble;
    // 4 the write failed (1 also for a missing buffer).
    int DevWriteHiddenSecurityHeader(uint8_t letter, const uint8_t* block, uint8_t* work);

    uint8_t KeyBlock[kHiddenKeyBlockBytes];
    uint8_t DeviceKey[192];      // n, e, d, 64 bytes each, little-endian
    uint8_t SlotRecord[192];
    uint8_t DeviceRandom[16];
    uint16_t ScramblerState;
    uint8_t SectorBuffer[512];
    uint8_t SectorSeed;

private:
    // 0 .. 32767, as the C library generator gives.
    int nextRandom();
    uint8_t randomByte() { return static_cast<uint8_t>(nextRandom()); }
    // SectorBuffer := content (up to 510 bytes), random bytes to 509 when asked, 0x88 at 510;
    // its plain form into plain and its scrambled form into sector `index` of the key block.
    void sealKeySector(uint32_t index, const uint8_t* content, uint32_t length, bool randomTail, uint8_t* plain);

    std::minstd_rand random_;
};
