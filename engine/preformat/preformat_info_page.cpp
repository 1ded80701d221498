// The information page a preformat builds before the flash timing is filled in.
#include <cstring>

#include "device/byte_order.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "engine/preformat/preformat.h"

namespace {

// Builds, adjusts and recognises a default information page in a buffer the caller owns.
// BuildDefaultInfoPage clears the page and lays fixed fields over it at absolute offsets through
// the small put helpers. TweakInfoPage then changes single bytes in place, and
// HoldsDefaultInfoPage tells by signature and serial text whether a page still carries the
// default.
constexpr uint16_t kMakerUsbVendorId = 0x4E58;  // the maker's own, as factory-new drives report it
constexpr uint16_t kDefaultProductId = 0x3200;
constexpr const char* kDefaultSerial = "000000000000";

void put(uint8_t* page, uint32_t at, std::initializer_list<uint8_t> bytes) {
    std::memcpy(page + at, bytes.begin(), bytes.size());
}

void putText(uint8_t* page, uint32_t at, const char* text) { std::memcpy(page + at, text, std::strlen(text)); }

// A string descriptor of twelve UTF-16 zeros.
void putDigits(uint8_t* page, uint32_t at) {
    put(page, at, {2 + 2 * 12, 0x03});
    // Writes only the low byte of each UTF-16 character, so the page must already be zeroed. The
    // 26 bytes written at 96 end at 121, right before the second descriptor at 122.
    for (uint32_t i = 0; i < 12; ++i) page[at + 2 + 2 * i] = '0';
}

}  // namespace

void BuildDefaultInfoPage(uint8_t* page) {
    std::memset(page, 0, kInfoPageLength);
    put(page, 0, {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40});
    putLittle16(page + 8, kMakerUsbVendorId);
    putLittle16(page + 10, kDefaultProductId);
    put(page, 12, {0x00, 0x01, 0x01, 0x02, 0x03, 0x01});
    put(page, 18, {0x04, 0x03, 0x09, 0x04});
    put(page, 44, {0x12, 0x03});
    std::memset(page + 46, ' ', 8);
    put(page, 70, {0x1A, 0x03});
    putText(page, 72, "USB DISK 2.0");
    putDigits(page, 96);
    putDigits(page, 122);
    // The padding goes in before the text, which has no terminator: twelve characters cover 156 to
    // 167 and four spaces remain.
    std::memset(page + 156, ' ', 16);
    putText(page, 156, "USB DISK 2.0");
    page[172] = 0x03;
    std::memset(page + 176, ' ', 8);
    putText(page, 184, "VOLK");
    put(page, 192, {0x0C, 0xFF, 0xFF, 0xFF});
    std::memcpy(page + proto::info::kSignature, proto::kSignature, proto::kSignatureLength);
    page[203] = 0x07;
    put(page, 254,
        {0x64, 0x32, 0x32, 0x64, 0x0F, 0xD0, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0xA2, 0xA2, 0xCD});
    put(page, 283, {0x17, 0x01, 0xA5});
    page[288] = 0xEC;
    page[303] = 0xFF;
    page[307] = 0xA0;
    put(page, 512, {0x43, 0x53, 0x00, 0x00, 0xFF, 0xFF});
}

void TweakInfoPage(uint8_t* page) {
    if (page[172] == 0xFF) return;
    for (uint32_t at : {188, 192, 244, 245, 267, 270}) page[at] = 0;
    // Counts up from the present value, so a second call changes the page again; on the default
    // page byte 261 goes from 2 to 3.
    for (uint32_t at : {261, 262, 268, 269}) ++page[at];
}

bool HoldsDefaultInfoPage(const uint8_t* page) {
    if (!HasPageSignature(page)) return false;
    char serial[kSerialTextSize] = {};
    DecodeSerialText(page, serial, sizeof serial);
    return std::strcmp(serial, kDefaultSerial) == 0;
}
