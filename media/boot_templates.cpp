/*
 * Builds sector images in the caller's memory: the sectors are cleared, the fixed fields written,
 * then boot code and the 55 AA mark added. Fields left at zero, such as the sector totals and FAT
 * sizes, have to be filled in before an image describes a real volume.
 */
#include "media/boot_templates.h"

#include <cstring>

#include "device/byte_order.h"

namespace {

// Boot code of a volume that is not bootable: INT 18h (no bootable disk), then halt in a loop.
constexpr uint8_t kNoBootCode[] = {0xCD, 0x18, 0xEB, 0xFE};

void putBootCode(uint8_t* at) {
    std::memcpy(at, kNoBootCode, sizeof kNoBootCode);
}

void putSignature(uint8_t* sector) {
    sector[510] = 0x55;
    sector[511] = 0xAA;
}

}  // namespace

void fillMbrTemplate(uint8_t* sector) {
    std::memset(sector, 0, 512);
    putBootCode(sector);
    const uint8_t diskSignature[] = {0x18, 0x2E, 0x07, 0xC3};
    std::memcpy(sector + 440, diskSignature, sizeof diskSignature);
    putSignature(sector);
}

void fillFat16BootTemplate(uint8_t* sector) {
    std::memset(sector, 0, 512);
    // EB jumps relative to the byte after its own two: 2 + 3Eh lands on 40h, where the boot code
    // is put below.
    const uint8_t jump[] = {0xEB, 0x3E, 0x90};
    const uint8_t oem[] = {0x2A, 0x35, 0x3E, 0x2B, 0x6B, 0x49, 0x48, 0x43};
    std::memcpy(sector, jump, sizeof jump);
    std::memcpy(sector + 3, oem, sizeof oem);
    putLittle16(sector + 11, 512);
    sector[13] = 1;
    putLittle16(sector + 14, 1);
    sector[16] = 2;
    putLittle16(sector + 17, 512);
    sector[21] = 0xF8;
    sector[38] = 0x29;
    std::memcpy(sector + 43, "NO NAME    ", 11);
    std::memcpy(sector + 54, "FAT12   ", 8);
    putBootCode(sector + 0x40);
    putSignature(sector);
}

void fillFat32BootTemplate(uint8_t* region) {
    std::memset(region, 0, 3 * 512);
    uint8_t* boot = region;
    // Here 2 + 58h gives 5Ah, just past the longer FAT32 parameter block.
    const uint8_t jump[] = {0xEB, 0x58, 0x90};
    std::memcpy(boot, jump, sizeof jump);
    std::memcpy(boot + 3, "MSDOS5.0", 8);
    putLittle16(boot + 11, 512);
    boot[13] = 1;
    putLittle16(boot + 14, 32);
    boot[16] = 2;
    boot[21] = 0xF8;
    putLittle16(boot + 48, 1);
    boot[66] = 0x29;
    std::memcpy(boot + 71, "NO NAME    ", 11);
    std::memcpy(boot + 82, "FAT32   ", 8);
    putBootCode(boot + 0x5A);
    putSignature(boot);

    uint8_t* fsInfo = region + 512;
    std::memcpy(fsInfo, "RRaA", 4);
    std::memcpy(fsInfo + 484, "rrAa", 4);
    // All ones marks the free cluster count as unknown, so no wrong count is claimed; the 2 is
    // where a search for free clusters begins.
    putLittle32(fsInfo + 488, 0xFFFFFFFF);
    putLittle32(fsInfo + 492, 2);
    putSignature(fsInfo);

    uint8_t* third = region + 1024;
    putBootCode(third);
    putSignature(third);
}
