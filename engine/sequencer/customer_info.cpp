/*
 * Writes a customer's USB ids, names and inquiry texts into an information page, and checks a
 * drive's information against the same strings. Both directions first copy the strings and let
 * GetDefaultVidPid replace the ids where the vendor id calls for it, so filling and checking start
 * from the same values. Filling then stores ids as little-endian words, USB texts with a
 * descriptor length, and inquiry texts padded with blanks. Checking goes through the fields in a
 * fixed order and reports the first one that differs through its own error code.
 */
#include "engine/sequencer/customer_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "records/maker_identity.h"
#include "device/controller_codes.h"
#include "device/protocol.h"
#include "resources/string_table.h"

namespace {

namespace info = proto::info;
using S = TCustomerInfoStrings;

constexpr std::size_t kUsbTextBytes = 24;
constexpr uint8_t kSecondVid = 204;
constexpr uint8_t kHidPid = 206;

// The customer's product ids (USB, HID) by partition mode.
struct DefaultIds {
    uint8_t modes[3];  // zero-ended
    uint16_t pid;
    uint16_t hidPid;
};
constexpr DefaultIds kDefaultIds[] = {
    {{3, 15, 0}, 0x2001, 0x2101}, {{4, 10, 0}, 0x2002, 0x2102}, {{7, 12, 0}, 0x2003, 0x2103},
    {{8, 26, 0}, 0x2004, 0x2104}, {{14, 0, 0}, 0x2005, 0x2105}, {{21, 0, 0}, 0x2006, 0x2106},
    {{25, 0, 0}, 0x2007, 0x2107},
};

const DefaultIds* defaultIdsOf(uint8_t mode) {
    // Unused places in a row are 0, so mode 0 must be kept from matching them; it has no ids.
    for (const DefaultIds& d : kDefaultIds)
        for (uint8_t m : d.modes)
            if (m != 0 && m == mode) return &d;
    return nullptr;
}

// A decimal number or "0x" and hexadecimal digits, read up to the first other character;
// nothing when the text does not begin with a digit.
std::optional<uint64_t> numberOf(const std::string& text) {
    std::size_t at = 0;
    int base = 10;
    // The prefix counts only when a hexadecimal digit follows it. Otherwise the text is read as
    // decimal and stops at the x, so "0xZZ" gives 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[2]))) {
        base = 16;
        at = 2;
    }
    uint64_t value = 0;
    std::size_t digits = 0;
    for (; at < text.size(); ++at, ++digits) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) break;
        // The cap keeps a long run of digits from overflowing: even 2^40 times 16 fits in 64 bits.
        // A capped value is still far above 0xFFFF, so id16 refuses it.
        value = std::min<uint64_t>(value * base + d, uint64_t{1} << 40);
    }
    if (digits == 0) return std::nullopt;
    return value;
}

// Without the prefix the digits are decimal: "1234" gives 0x04D2, not 0x1234. Text without a
// leading digit and values above 0xFFFF give nothing.
std::optional<uint16_t> id16(const std::string& text) {
    auto n = numberOf(text);
    if (!n || *n > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(*n);
}

std::string hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned{v});
    return text;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The text cut or padded with blanks to length characters.
std::string padded(const std::string& text, std::size_t length) {
    // The extra byte is for the terminator that PadWithChar puts behind the last character; it is
    // cut off again before the text is returned.
    std::string buffer(length + 1, '\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), length));
    PadWithChar(buffer.data(), length, ' ');
    buffer.resize(length);
    return buffer;
}

// A USB string's bytes in its 24-byte field and its descriptor length before it.
void putUsbText(uint8_t* page, uint32_t lengthAt, uint32_t textAt, const std::string& text) {
    const std::size_t n = std::min(text.size(), kUsbTextBytes);
    std::memset(page + textAt, 0, kUsbTextBytes);
    std::memcpy(page + textAt, text.data(), n);
    // A string descriptor has two header bytes and two bytes for each character, so 4 characters
    // give 10 and a full field of 24 gives 50.
    page[lengthAt] = static_cast<uint8_t>(2 * n + 2);
}

// The field holds text, and zero bytes up to the character count its descriptor claims.
bool usbTextMatches(const uint8_t* block, uint32_t lengthAt, uint32_t textAt, const std::string& text,
                    int maxChars) {
    // This reverses the length made in putUsbText: 10 gives 4 characters. A length byte of 0 gives
    // -1, which is why the compare below takes a negative claim as 0. The limits passed in, 8 and
    // 16, keep the compare inside the 24 bytes of expected.
    const int claimed = (int{block[lengthAt]} - 2) / 2;
    if (claimed > maxChars || text.size() > kUsbTextBytes) return false;
    uint8_t expected[kUsbTextBytes] = {};
    std::memcpy(expected, text.data(), text.size());
    const std::size_t compared = std::max<std::size_t>(text.size(), claimed > 0 ? claimed : 0);
    return std::memcmp(block + textAt, expected, compared) == 0;
}

// Only the first two characters decide, so a longer text that begins with NA also leaves its field
// uncompared.
bool skipped(const std::string& text) { return text.rfind("NA", 0) == 0; }

// A release-date part: 0 matched or not compared (255), else the error code.
uint16_t datePartMismatch(const std::string& text, uint64_t below, uint8_t device, uint16_t code) {
    auto n = numberOf(text);
    if (!n) return code;
    // This comes before the range check because 255 lies above the limits for month and day and
    // would otherwise be reported as an error.
    if (*n == 255) return 0;
    return *n < below && *n == device ? 0 : code;
}

uint16_t firmwareMismatch(const std::string& version, const uint8_t* block) {
    std::string spaced = version;
    std::replace(spaced.begin(), spaced.end(), '.', ' ');
    // The parts are read as hexadecimal, so "1.2.10" expects the build byte to be 16. With "1.2"
    // the first two parts can match, but the missing third gives 3063; an empty text gives 3062.
    unsigned part[3] = {};
    // A part the text does not give matches no byte.
    const int given = std::sscanf(spaced.c_str(), "%x %x %x", &part[0], &part[1], &part[2]);
    if (given < 2 || block[info::kFirmwareMajor] != part[0] || block[info::kFirmwareMinor] != part[1]) return 3062;
    if (given < 3 || block[info::kFirmwareBuild] != part[2]) return 3063;
    return 0;
}

// The order of the checks decides which code is reported when several fields differ. The strings
// must already have been through GetDefaultVidPid, since the ids are compared as they stand.
uint16_t firstMismatch(uint8_t form, const uint8_t* block, const uint8_t* page, const TCustomerInfoStrings& s) {
    if (s[S::UsbVid] != "0") {
        auto vid = id16(s[S::UsbVid]);
        if (!vid || *vid != le16(block + info::kVid)) return 3053;
    }
    if (s[S::UsbPid] != "0x0000" && s[S::UsbPid] != "NA") {
        auto pid = id16(s[S::UsbPid]);
        if (!pid || *pid != le16(block + info::kPid)) return 3054;
    }
    if (form == 2) {
        // An id that cannot be read is an empty optional, which is unequal to any number, so bad
        // text is reported like a wrong id.
        if (s[S::SecondVid] != "0" && id16(s[S::SecondVid]) != le16(page + kSecondVid)) return 3055;
        if (s[S::HidPid] != "0" && id16(s[S::HidPid]) != le16(page + kHidPid)) return 3056;
    }
    if (!skipped(s[S::Manufacturer]) &&
        !usbTextMatches(block, info::kManufacturerLength, info::kManufacturerText, s[S::Manufacturer], 8))
        return 3060;
    if (!skipped(s[S::Product]) && !usbTextMatches(block, info::kProductLength, info::kProductText, s[S::Product], 16))
        return 3061;
    struct Inquiry {
        int index;
        uint32_t at;
        std::size_t length;
        uint16_t code;
    } const inquiry[] = {{S::ManufacturerAgain, info::kInquiryVendor, 8, 3057},
                         {S::ProductAgain, info::kInquiryProduct, 16, 3058},
                         {S::InquiryVersion, info::kInquiryRevision, 4, 3059}};
    // Inquiry fields have a fixed width and no terminator, so the expected text is padded or cut
    // to that width and all of it is compared, trailing blanks included.
    for (const Inquiry& q : inquiry)
        if (!skipped(s[q.index]) && std::memcmp(block + q.at, padded(s[q.index], q.length).data(), q.length) != 0)
            return q.code;
    if (s[S::FirmwareVersion] != "NCMP")
        if (uint16_t code = firmwareMismatch(s[S::FirmwareVersion], block)) return code;
    if (uint16_t code = datePartMismatch(s[S::Year], 256, block[info::kFirmwareYear], 3064)) return code;
    if (uint16_t code = datePartMismatch(s[S::Month], 19, block[info::kFirmwareMonth], 3065)) return code;
    return datePartMismatch(s[S::Day], 32, block[info::kFirmwareDay], 3066);
}

}  // namespace

// Gives 0 without a change when the vendor id is neither the maker's nor the customer's, so
// foreign ids stay as set. Otherwise the mode chooses the product ids: mode 15 gives 0x2001 and
// 0x2101.
int GetDefaultVidPid(uint16_t controllerCode, uint8_t mode, TCustomerInfoStrings* strings) {
    if (!strings) return 1;
    auto vid = id16((*strings)[S::UsbVid]);
    if (!vid) return 2;
    if (*vid != MakerUsbVendorId && *vid != CustomerUsbVendorId) return 0;
    (*strings)[S::UsbVid] = (*strings)[S::SecondVid] = hex4(CustomerUsbVendorId);
    // The vendor ids are already replaced at this point, so results 16 and 3 leave the strings
    // partly changed. FillCustomerInfo and CheckCustomerInfo pass a copy and stop on such a
    // result.
    if (controllerCode != ControllerCodeK461) return 16;
    const DefaultIds* ids = defaultIdsOf(mode);
    if (!ids) return 3;
    (*strings)[S::UsbPid] = hex4(ids->pid);
    (*strings)[S::HidPid] = hex4(ids->hidPid);
    return 0;
}

// Fields are written as they are reached, so a result from 3 to 7 leaves the earlier ones in the
// page; a caller must not use the page after a failure.
int FillCustomerInfo(uint8_t form, uint16_t controllerCode, uint8_t mode, uint8_t* page,
                     const TCustomerInfoStrings* strings) {
    if ((form != 1 && form != 2) || !page || !strings) return 1;
    TCustomerInfoStrings s = *strings;
    if (GetDefaultVidPid(controllerCode, mode, &s) != 0) return 2;
    struct Id {
        int index;
        uint32_t at;
        int result;
    } const ids[] = {{S::UsbVid, info::kVid, 3}, {S::UsbPid, info::kPid, 4}, {S::SecondVid, kSecondVid, 5},
                     {S::HidPid, kHidPid, 6}};
    for (const Id& id : ids) {
        // The order of the table matters: form 1 stops at the second vendor id, which leaves that
        // field and the HID product id untouched.
        if (form == 1 && id.index >= S::SecondVid) break;
        auto value = id16(s[id.index]);
        if (!value) return id.result;
        put16(page + id.at, *value);
    }
    const std::string& maker = s[S::Manufacturer];
    // An empty maker is stored as eight blanks, which gives a descriptor length of 18 rather than
    // that of an empty string.
    putUsbText(page, info::kManufacturerLength, info::kManufacturerText, maker.empty() ? "        " : maker);
    std::memcpy(page + info::kInquiryVendor, padded(s[S::ManufacturerAgain], 8).data(), 8);
    // Modes 21 and 25 need a product name. In other modes an empty one is stored as a zeroed field
    // with descriptor length 2.
    if (s[S::Product].empty() && (mode == 21 || mode == 25)) return 7;
    putUsbText(page, info::kProductLength, info::kProductText, s[S::Product]);
    std::memcpy(page + info::kInquiryProduct, padded(s[S::ProductAgain], 16).data(), 16);
    const std::string& revision = s[S::InquiryVersion];
    std::memcpy(page + info::kInquiryRevision, padded(revision.empty() ? "VOLK" : revision, 4).data(), 4);
    return 0;
}

int CheckCustomerInfo(uint8_t form, uint16_t controllerCode, uint8_t mode, uint8_t qcFlag,
                      const uint8_t* infoBlock, const uint8_t* infoPage, const TCustomerInfoStrings* strings,
                      uint16_t* errCode) {
    if (!errCode) return 1;
    if (!infoBlock || !infoPage || !strings) {
        *errCode = 3003;
        return 1;
    }
    // Only QC runs compare, but the pointers are checked before this, so a null argument fails in
    // production runs too.
    if (qcFlag == 0) return 0;
    uint16_t code = 0;
    TCustomerInfoStrings s = *strings;
    if (infoPage[info::kMode] == 0xFF)
        code = 3052;
    else if (GetDefaultVidPid(controllerCode, mode, &s) != 0)
        code = 3185;
    else
        code = firstMismatch(form, infoBlock, infoPage, s);
    // errCode is written only on failure, so a match leaves the caller's earlier value in place.
    if (code == 0) return 0;
    *errCode = code;
    return 1;
}

// The buffer needs length + 1 bytes. Filling starts at the first zero byte, so "AB" with length 4
// gets two fill characters and a terminator, and text that already fills the length is only cut
// there.
void PadWithChar(char* buffer, std::size_t length, char fill) {
    if (!buffer) return;
    std::size_t from = 0;
    while (from < length && buffer[from] != '\0') ++from;
    std::memset(buffer + from, fill, length - from);
    buffer[length] = '\0';
}

void AppendResourceLine(unsigned id, std::string& text) {
    const char* line = LoadResString(id);
    // An empty resource string adds nothing, so it leaves no blank line in the text.
    if (line[0] != '\0') text += std::string(line) + "\r\n";
}
