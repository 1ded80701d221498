// The customer's identity: USB ids, strings, serial-number range, PC number, and for QC the
// expected firmware release.
#include <algorithm>
#include <cstdio>

#include "records/maker_identity.h"
#include "app/config/parameter_keys.h"
#include "app/config/parse_number.h"
#include "app/config/reader_steps.h"
#include "app/config/text_trim.h"
#include "records/globals.h"

namespace {

// Shared by both readers, which differ just in the keys they hand in. The PID key is a copy of the
// VID key with another name and code, so a change to the section, range or stored form of vid
// applies to both ids.
uint8_t readIds(const std::string& path, TParameterStrings& s, const RangedKey& vid, const TextKey (&texts)[3]) {
    RangedKey pid = vid;
    pid.key = "USB PID";
    pid.code = ParameterError::UsbPid;
    if (uint8_t code = ReadRangedKey(path, vid, s.UsbVid)) return code;
    if (uint8_t code = ReadRangedKey(path, pid, s.UsbPid)) return code;
    // Paired with texts by index: the callers must list product name, manufacturer name and
    // inquiry version in this order, or a text lands in the wrong field.
    std::string* stored[3] = {&s.ProductName, &s.ManufacturerName, &s.InquiryVersion};
    for (int i = 0; i < 3; ++i)
        if (uint8_t code = ReadTextKey(path, texts[i], *stored[i])) return code;
    return 0;
}

// Three numbers joined by two dots: no dot at either end and exactly two dots.
bool isDottedVersion(const std::string& v) {
    // front() and back() are undefined on an empty string, so the caller has to rule that out
    // first.
    return v.front() != '.' && v.back() != '.' && std::count(v.begin(), v.end(), '.') == 2;
}

}  // namespace

// The production keys set refuseEmpty for the vendor id, which readIds copies to the product id,
// and refuseMakerName for the three strings. The QC keys set neither.
uint8_t ReadMPCustomerIds(const std::string& path, TParameterStrings& s) {
    RangedKey vid{.section = "Customize Info", .key = "USB VID", .code = ParameterError::UsbVid,
                  .high = 0xFFFF, .stored = StoredAs::Hex4, .refuseEmpty = true};
    const TextKey texts[3] = {
        {.section = "Customize Info", .key = "String Product Name", .code = ParameterError::ProductName,
         .whenEmpty = "                ", .maxLength = 16, .refuseMakerName = true},
        {.section = "Customize Info", .key = "String Manufacturer Name", .code = ParameterError::ManufacturerName,
         .maxLength = 8, .refuseMakerName = true},
        {.section = "Customize Info", .key = "Inquiry Version", .code = ParameterError::InquiryVersion,
         .maxLength = 5, .refuseMakerName = true},
    };
    return readIds(path, s, vid, texts);
}

// The QC counterpart takes its keys from [QC] and sets acceptsNA for both ids. All three strings
// have blanks as their whenEmpty text here, where the production keys give them to the product
// name alone.
uint8_t ReadQCCustomerIds(const std::string& path, TParameterStrings& s) {
    RangedKey vid{.section = "QC", .key = "USB VID", .code = ParameterError::UsbVid, .high = 0xFFFF,
                  .stored = StoredAs::Hex4, .acceptsNA = true};
    const TextKey texts[3] = {
        {.section = "QC", .key = "USB Product String", .code = ParameterError::ProductName,
         .whenEmpty = "                ", .maxLength = 16},
        {.section = "QC", .key = "USB Manufacturer String", .code = ParameterError::ManufacturerName,
         .whenEmpty = "        ", .maxLength = 8},
        {.section = "QC", .key = "Inquiry Version", .code = ParameterError::InquiryVersion, .whenEmpty = "    ",
         .maxLength = 5},
    };
    return readIds(path, s, vid, texts);
}

// The end key is a copy of the start key, so both numbers share the range up to 0xFFFF. The reset
// number comes from [Configuration] and has its own limit of 255.
uint8_t ReadSerialRange(const std::string& path, TParameterStrings& s) {
    RangedKey start{.section = "Customize Info", .key = "Start Serial Number",
                    .code = ParameterError::StartSerialNumber, .high = 0xFFFF};
    RangedKey end = start;
    end.key = "End Serial Number";
    end.code = ParameterError::EndSerialNumber;
    RangedKey reset{.section = "Configuration", .key = "Reset Serial Number",
                    .code = ParameterError::ResetSerialNumber, .high = 255};
    if (uint8_t code = ReadRangedKey(path, start, s.StartSerialNumber)) return code;
    if (uint8_t code = ReadRangedKey(path, end, s.EndSerialNumber)) return code;
    return ReadRangedKey(path, reset, s.ResetSerialNumber);
}

uint8_t ReadPCNumber(const std::string& path, TParameterStrings& s) {
    RangedKey pc{.section = "Customize Info", .key = "PC Number", .code = ParameterError::PCNumber, .high = 255};
    return ReadRangedKey(path, pc, s.PCNumber);
}

uint8_t ReadQCRelease(const std::string& path, TParameterStrings& s) {
    // With the checks off, the four release fields get fixed texts and the step ends before any
    // [QC] release key is read, so a malformed version or date there cannot refuse the file.
    if (FirmwareChecksOff(BuildInfo.CustomerCode)) {
        s.FirmwareVersion = "NCMP";
        s.Year = s.Month = s.Day = "255";
        return 0;
    }
    std::string version = ReadKeyText(path, "QC", "Firmware Version", ShortLimit, "NCMP");
    if (version.empty()) return ParameterError::FirmwareVersion;
    s.FirmwareVersion = Trimmed(version);
    const std::string& v = s.FirmwareVersion;
    // Tested again after trimming: a text of blanks passes the check above and becomes empty only
    // here, and isDottedVersion must not get it. "10.20.30" has 8 characters and just fits;
    // "10.20.300" is refused.
    if (v.empty() || v.size() > 8) return ParameterError::FirmwareVersion;
    // Only the start is compared with "NCMP", so a longer text such as "NCMP1" passes as well.
    if (!v.starts_with("NCMP") && !isDottedVersion(v)) return ParameterError::FirmwareVersion;

    // The year is limited to one byte, 1 to 255. The "0xFF" for a missing key is 255 and so lies
    // inside that range.
    RangedKey year{.section = "QC", .key = "Year", .code = ParameterError::Year, .low = 1, .high = 255,
                   .limit = ShortLimit, .refuseEmpty = true, .whenMissing = "0xFF"};
    // Copied from the year, including the low bound of 1 and the "0xFF" for a missing key. As 255
    // lies above 12, it has to be named in alsoAccepted.
    RangedKey month = year;
    month.key = "Month";
    month.code = ParameterError::Month;
    month.high = 12;
    month.alsoAccepted = 255;
    // Copied from the month, not the year, so that 255 stays accepted beside 1 to 31.
    RangedKey day = month;
    day.key = "Day";
    day.code = ParameterError::Day;
    day.high = 31;
    if (uint8_t code = ReadRangedKey(path, year, s.Year)) return code;
    if (uint8_t code = ReadRangedKey(path, month, s.Month)) return code;
    return ReadRangedKey(path, day, s.Day);
}

// Works on the stored UsbVid and reads nothing from the file, so it has to run after the step that
// reads the ids. An empty id and the two listed ids all end up as the customer's id in one
// spelling.
uint8_t ApplyVendorIdRule(const std::string&, TParameterStrings& s) {
    int32_t vid = -1;
    bool empty = TrimmedView(s.UsbVid).empty();
    // A stored text that is no number is left as it stands, and the step still succeeds. The ids
    // are compared as numbers, so "0x1234" and "4660" count as the same id.
    if (!empty && ParseNumber(s.UsbVid, &vid) != 0) return 0;
    if (empty || vid == MakerUsbVendorId || vid == CustomerUsbVendorId) {
        // Room for "0x", four digits and the terminator, 7 characters in all; a USB vendor id has
        // 16 bits and never needs a fifth digit.
        char text[8];
        std::snprintf(text, sizeof text, "0x%04X", unsigned{CustomerUsbVendorId});
        s.UsbVid = text;
    }
    return 0;
}
