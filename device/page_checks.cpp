/*
 * Turns what a drive reports into small result codes. The page checks read into a zeroed local
 * buffer, then test in a fixed order: read failure first, then the signature where one is
 * required, and only then the bytes of interest, so a later code implies that the earlier steps
 * passed. The letter check asks the platform for drive types instead, and the last two functions
 * only calculate, from a file size and from a port table that the caller owns and keeps between
 * calls.
 */
#include "device/page_checks.h"

#include <cstring>

#include "device/device_checks.h"
#include "device/info_pages.h"
#include "device/partition_modes.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "device/volume_lock.h"
#include "platform/fs/fs.h"
#include "platform/storage/storage.h"

namespace {

// This code switches the prefix check off, so a serial beginning with 07 cannot be demanded.
constexpr uint16_t kAnyPrefixCode = 7;
constexpr int kFreePort = 999;
constexpr uint8_t kTypeFloppy = 15;

bool isNoInfo(const uint8_t* page) { return std::memcmp(page, proto::kNoInfoText, proto::kNoInfoLength) == 0; }

// Reads a page (name null: the information block) and checks its signature: 0, 1 or 2.
int readSignedPage(int physical, int letterOrDrive, const char* name, uint8_t* page) {
    if (NT_ReadInfoBlock_All(physical, letterOrDrive, name, page) != 0) return 1;
    return HasPageSignature(page) ? 0 : 2;
}

// Only the low four bits count, so callers may pass a shifted code without masking it.
char hexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0x0F]; }

// The drive type of a letter as the LUN tables count it: 2, 5, 3 or 15; 0 when unknown.
int lunDriveType(uint8_t letter, int* failure) {
    // A letter without an identity is treated as having no root directory and so ends in failure
    // 2.
    const auto id = plat::storage::backend().identity(static_cast<char>(letter));
    const uint32_t type = id ? id->driveType : plat::storage::kDriveNoRootDir;
    if (type != plat::storage::kDriveRemovable && type != plat::storage::kDriveCdRom &&
        type != plat::storage::kDriveFixed) {
        *failure = 2;
        return 0;
    }
    if (type != plat::storage::kDriveRemovable) return static_cast<int>(type);
    // The media classes cross over with the LUN types: class 15 counts as plain removable, 2, and
    // class 0 as floppy medium, 15.
    switch (GetDriveMediaClass(letter)) {
    case 15: return plat::storage::kDriveRemovable;
    case 0: return kTypeFloppy;
    default: *failure = 3; return 0;
    }
}

}  // namespace

void DecodeSerialText(const uint8_t* page, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    const uint8_t length = page[proto::info::kSerialLength];
    // The length byte counts two bytes of its own and two per character, so 26 means 12
    // characters. Without the guard, length 0 would give -1, which becomes a huge unsigned count.
    std::size_t count = length >= 2 ? (length - 2) / 2 : 0;
    if (count > proto::info::kSerialMaxChars) count = proto::info::kSerialMaxChars;
    if (count > size - 1) count = size - 1;
    // The first twelve characters lie at the even offsets 98 to 120 and the next twelve between
    // them: i = 13 reads 98 + 2 + 1 = 101.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<char>(page[proto::info::kSerialText + (i % 12) * 2 + i / 12]);
    out[count] = 0;
}

// The two digits come from the low byte of code: 0x1A asks for a serial starting "1A". On the
// early returns out is left untouched, so it holds a serial only after the comparison has been
// made.
int CheckSerialPrefix(char* out, const uint8_t* page, uint16_t code) {
    if (code == kAnyPrefixCode) return 0;
    if (page == nullptr) return 1;
    if (page[proto::info::kSerialSwitch] == 0) return 0;
    char local[kSerialTextSize];
    char* serial = out != nullptr ? out : local;
    DecodeSerialText(page, serial, kSerialTextSize);
    return serial[0] == hexDigit(code >> 4) && serial[1] == hexDigit(code) ? 0 : 1;
}

int CheckInfoBlockMode(int letterOrDrive, int physical) {
    uint8_t page[kInfoPageLength] = {};
    if (NT_ReadInfoBlock_All(physical, letterOrDrive, proto::kPageInfo, page) != 0) return 1;
    // Must precede the signature test, because a page with the no-info text passes whether or not
    // it is signed.
    if (isNoInfo(page)) return 0;
    if (!HasPageSignature(page)) return 2;
    const uint8_t mode = page[proto::info::kMode];
    return mode == 3 || mode == 0xFF ? 0 : 16;
}

int CheckLunDriveTypes(int lunCount, const uint8_t* letters, const uint8_t* expectedTypes) {
    if (lunCount <= 0 || letters == nullptr || expectedTypes == nullptr) return 1;
    // Letters beyond the eighth are not examined; a mode descriptor has eight LUN types.
    if (lunCount > 8) lunCount = 8;
    for (int lun = 0; lun < lunCount; ++lun) {
        int failure = 0;
        const int type = lunDriveType(letters[lun], &failure);
        if (failure != 0) return failure;
        // A wrong type on LUN 1 gives 19, on LUN 2 gives 35.
        if (type != expectedTypes[lun]) return lun * 16 + 3;
    }
    return 0;
}

int CheckFlashTypeBytes(int physical, int exact, int letterOrDrive, uint8_t expectedType, uint8_t expectedSecond) {
    uint8_t page[kInfoPageLength] = {};
    if (const int read = readSignedPage(physical, letterOrDrive, nullptr, page); read != 0) return read;
    const uint8_t type = page[proto::info::kFlashType];
    // With expected type 0x2A, a page value of 0x2F passes unless exact is 1.
    const bool typeOk = exact == 1 ? type == expectedType : (type >> 4) == (expectedType >> 4);
    if (!typeOk) return 17;
    return page[proto::info::kFlashCountCode] == expectedSecond ? 0 : 18;
}

int CheckInfoPage(int physical, int letterOrDrive, uint8_t expected) {
    uint8_t page[kInfoPageLength] = {};
    if (const int read = readSignedPage(physical, letterOrDrive, nullptr, page); read != 0) return read;
    uint8_t mapped = 0;
    // The lookup's own code 17 becomes 3 here, which leaves 17 to mean a mapped value that
    // differs. Code 0x03, for example, maps to 0x0B.
    if (LookupPairTable(page[proto::info::kFlashCountCode], &mapped) != 0) return 3;
    return mapped == expected ? 0 : 17;
}

int IsBurnerFirmware(int physical, int letterOrDrive) {
    uint8_t inquiry[kInquiryLength] = {};
    if (NT_Inquiry_All(physical, letterOrDrive, inquiry) != 0) return 1;
    return IsBootOrBurnerInquiry(inquiry) ? 0 : 2;
}

int IsSampleDevice(int physical, int letterOrDrive) {
    uint8_t page[kInfoPageLength] = {};
    if (const int read = readSignedPage(physical, letterOrDrive, proto::kPageInfo, page); read != 0) return read;
    return page[proto::info::kSampleMark1] == 0x12 && page[proto::info::kSampleMark2] == 'V' ? 0 : 255;
}

int FileSizeToSectors(const char* path, uint32_t unitSectors, uint32_t* sectors) {
    if (path == nullptr || sectors == nullptr || unitSectors == 0) return 1;
    const auto size = plat::fs::fileSize(path);
    if (!size) return 255;
    const uint64_t unit = unitSectors < 2048 ? 2048 : unitSectors;
    // 1,500,000 bytes make 2930 sectors, which a unit of 2048 rounds up to 4096; an empty file
    // gives 0. The 64-bit sums let a count too large for 32 bits reach the range check without
    // wrapping.
    const uint64_t count = (*size + 511) / 512;
    const uint64_t rounded = (count + unit - 1) / unit * unit;
    if (rounded > UINT32_MAX) return 255;
    *sectors = static_cast<uint32_t>(rounded);
    return 0;
}

// Entries fill from the front, so a port already listed is found before a free entry as long as no
// earlier entry is set back to 999. With base 100 and entries 5, 9, 999, port 9 gives 104, and
// port 7 is entered third and gives 108.
int AssignHubPortSlot(int* hubPorts, int base, int port) {
    int looked = 0;
    for (int i = 0; i < 16; ++i) {
        ++looked;
        if (hubPorts[i] == kFreePort) {
            hubPorts[i] = port;
            break;
        }
        if (hubPorts[i] == port) break;
    }
    return base + 4 * (looked - 1);
}
