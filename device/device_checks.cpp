/*
 * Decides from the MountedDevices registry value, the inquiry texts and the information block
 * whether a drive can be worked with. The drive checks send their commands afresh on each call and
 * hand back numbered reasons; physical picks whether the first argument is a drive number or a
 * letter. The controller code is matched against lists that end in 0, and ParameterData can switch
 * that match off in CheckICType.
 */
#include "device/device_checks.h"

#include <cstring>
#include <string>

#include "records/globals.h"
#include "device/byte_order.h"
#include "device/controller_codes.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "device/usb_instance.h"

const uint16_t ICCodeTable[2] = {ControllerCodeK461, 0};

namespace {

constexpr std::size_t kMountedDeviceBytes = 1024;
constexpr std::size_t kInquiryBuffer = 512;

// Controllers whose burner firmware CheckBurnerIC accepts: none.
constexpr uint16_t kBurnerCodeTable[1] = {0};

// Compares without the terminator, so "VOLK" covers four bytes; the leading test drops a zeroed
// reply at once.
bool field(const uint8_t* bytes, std::size_t offset, const char* text) {
    return bytes[offset] != 0 && std::memcmp(bytes + offset, text, std::strlen(text)) == 0;
}

// Walks to the closing 0, so a list without it would be read past its end, and code 0 never
// matches.
bool inList(const uint16_t* list, uint16_t code) {
    for (; *list != 0; ++list)
        if (*list == code) return true;
    return false;
}

uint16_t controllerCode(const uint8_t* block) {
    return little16(block + proto::info::kControllerCode);
}

}  // namespace

bool HasAlternativeSignature(const uint8_t* inquiry) { return field(inquiry, 36, kSignatureAlternative); }

bool IsBurnerInquiry(const uint8_t* inquiry) { return std::memcmp(inquiry + 16, kBurnerProduct, 14) == 0; }

bool IsBootOrBurnerInquiry(const uint8_t* inquiry) {
    return std::memcmp(inquiry + 16, kBootCodeProduct, 9) == 0 || std::memcmp(inquiry + 16, kFirmwareBurnerProduct, 14) == 0;
}

int IsSupportedDevice(int letterOrDrive, int physical, int* out) {
    if (out == nullptr) return 1;
    *out = 0;
    // A physical drive has no letter to look up, so it skips the registry tests and is judged by
    // its inquiry alone.
    if (!physical) {
        std::string value;
        const int read = ReadMountedDevice(static_cast<uint8_t>(letterOrDrive), kMountedDeviceBytes, &value);
        if (read == kNoMountedDevicesKey) return 2;
        if (read != 0) return 3;
        if (!StartsWithNoCase(value, "\\??\\USBSTOR#") && !StartsWithNoCase(value, "\\??\\STORAGE#")) return 4;
    }
    uint8_t inquiry[kInquiryBuffer] = {};
    const int result = NT_Inquiry_All(physical ? 1 : 0, letterOrDrive, inquiry);
    if (result != 0) return result;
    if (HasAlternativeSignature(inquiry) || field(inquiry, 36, kSignatureVendor) ||
        field(inquiry, 32, kSignatureRevision))
        return 0;
    return -2;
}

int CheckICType(int letterOrDrive, int physical) {
    uint8_t block[kInfoPageLength] = {};
    // The block is read before the skip flag is looked at, so an unreadable block gives 1 even
    // with the check switched off.
    if (NT_ReadInfoBlock_All(physical ? 1 : 0, letterOrDrive, nullptr, block) != 0) return 1;
    if (ParameterData.SkipICCheck != 0) return 0;
    return IsSupportedIC(controllerCode(block)) ? 0 : 16;
}

bool IsSupportedIC(uint16_t code) { return code != 0 && inList(ICCodeTable, code); }

int CheckBurnerIC(int letterOrDrive, int physical, int* out) {
    if (out == nullptr) return 1;
    *out = 0;
    uint8_t inquiry[kInquiryBuffer] = {};
    if (NT_Inquiry_All(physical ? 1 : 0, letterOrDrive, inquiry) != 0) return 2;
    if (std::memcmp(inquiry + 16, kBootCodeProduct, 9) == 0) {
        *out = 1;
        return 0;
    }
    if (std::memcmp(inquiry + 16, kFirmwareBurnerProduct, 14) == 0) return 15;
    uint8_t block[kInfoPageLength] = {};
    if (NT_ReadInfoBlock_All(physical ? 1 : 0, letterOrDrive, nullptr, block) != 0) return 3;
    if (!HasPageSignature(block)) return 4;
    return inList(kBurnerCodeTable, controllerCode(block)) ? 0 : 5;
}
