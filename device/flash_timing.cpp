/*
 * Fills the timing bytes of a temporary information block in layers, later ones overwriting
 * earlier ones where they meet. GetMPFlashTiming writes fixed defaults, adds power and EPROM speed
 * settings, then lets TimingLookup copy the record of the flash part over them. Clock rules for
 * two makers and a cache rule follow, and the [Advanced Configuration] overrides come last, so a
 * customer's value beats the library's. A failing step ends the build and leaves the bytes written
 * so far in the block.
 */
#include "device/flash_timing.h"

#include <cstring>
#include <initializer_list>

#include "records/globals.h"
#include "device/controller_codes.h"
#include "device/protocol.h"
#include "device/timing_library.h"
#include "platform/ini/ini.h"
#include "platform/sys/debug.h"

namespace {

// Offsets of the temporary information block.
namespace tb {
constexpr int kWearLevelSwitch = 0xAD;
constexpr int kCacheRead = 0xBC;
constexpr int kCopyback = 0xC0;
constexpr int kTiming1 = 0xF4;            // two bytes
constexpr int kPower = 0xFE;              // four bytes
constexpr int kEpromFlags = 0x102;
constexpr int kEpromFlags2 = 0x103;
constexpr int kEpromSpeed = 0x104;
constexpr int kClock1 = 0x105;            // two bytes
constexpr int kReserved = 0x107;          // four bytes
constexpr int kClock2 = 0x10B;            // three bytes
constexpr int kCache = 0x10E;
constexpr int kWearLeveling = 0x11A;
constexpr int kWearCycle = 0x11B;         // 16-bit little-endian
constexpr int kWearExtra = 0x11D;
constexpr int kPasswordWearLeveling = 0x120;
}  // namespace tb

// Offsets of the timing record.
namespace rec {
constexpr int kTiming1 = 145;
constexpr int kClock1 = 147;
constexpr int kClock2 = 149;
constexpr int kCache = 152;
constexpr int kCacheRead = 153;
constexpr int kCopyback = 154;
constexpr int kWearCycle = 155;
// The highest offset read from a record, so its buffer needs at least 158 bytes.
constexpr int kWearExtra = 157;
}  // namespace rec

constexpr uint8_t kWearLevelOn = 0xEE;
constexpr uint8_t kPasswordWearLevelOn = 0xEC;

constexpr const char* kAdvanced = "Advanced Configuration";
// Both sentinels lie above 0xFFFF, outside the accepted values, so a missing key cannot pass for a
// real setting.
constexpr uint32_t kAbsent = 0x0BABBABE;
constexpr uint32_t kAbsentCacheRead = 0x0CAFBABE;

constexpr uint8_t kMakerHynix = 0xAD;
constexpr uint8_t kMakerSamsung = 0xEC;

// Packs four ID bytes with the first one lowest: D3 85 25 58 becomes 0x582585D3. TimingLookup
// calls it with first 0 and 4, so FlashId must hold eight bytes. The cast keeps the top byte from
// being shifted into the sign bit of an int.
uint32_t flashIdWord(const TFlashDetail& d, int first) {
    return d.FlashId[first] | (d.FlashId[first + 1] << 8) | (d.FlashId[first + 2] << 16) |
           (static_cast<uint32_t>(d.FlashId[first + 3]) << 24);
}

// Makers the library may know only under the second request form.
bool asksTwice(uint8_t maker) {
    return maker == 0x2C || maker == 0x45 || maker == 0x89 || maker == 0x98;
}

void copyRecord(const uint8_t* record, uint8_t* tempBlock) {
    std::memcpy(tempBlock + tb::kTiming1, record + rec::kTiming1, 2);
    std::memcpy(tempBlock + tb::kClock1, record + rec::kClock1, 2);
    std::memcpy(tempBlock + tb::kClock2, record + rec::kClock2, 3);
    tempBlock[tb::kCache] = record[rec::kCache];
    tempBlock[tb::kCacheRead] = record[rec::kCacheRead];
    tempBlock[tb::kCopyback] = record[rec::kCopyback];
    const uint16_t cycle = record[rec::kWearCycle] | (record[rec::kWearCycle + 1] << 8);
    // A zero cycle leaves the wear-leveling, cycle and password bytes as they were; after
    // writeDefaults wear leveling then still reads 0xEE. The extra byte below is copied either
    // way.
    if (cycle != 0) {
        tempBlock[tb::kWearLeveling] = kWearLevelOn;
        std::memcpy(tempBlock + tb::kWearCycle, record + rec::kWearCycle, 2);
        tempBlock[tb::kPasswordWearLeveling] = kPasswordWearLevelOn;
    }
    tempBlock[tb::kWearExtra] = record[rec::kWearExtra];
}

void logTiming(const uint8_t* t) {
    plat::debugOut("---- TimingLookup Table----");
    plat::debugOut("SetTiming 1= [0xf4::0xf5]=%X:%X", t[0xF4], t[0xF5]);
    plat::debugOut("SetTiming 2= [105:106:10b:10c:10d]=%X:%X:%X:%X:%X", t[0x105], t[0x106], t[0x10B],
                   t[0x10C], t[0x10D]);
    plat::debugOut("SetTiming 3= [ bc: c0:10e:11a:120]=%X:%X:%X:%X:%X", t[0xBC], t[0xC0], t[0x10E],
                   t[0x11A], t[0x120]);
}

// The base layer. It does not touch the wear cycle, wear extra, password or wear-level switch
// bytes, which keep the caller's contents unless a later step writes them. The power fill 0x96 is
// 150, the same value applyPowerSettings falls back to for its second customer group.
void writeDefaults(uint8_t* t) {
    t[tb::kCacheRead] = 0xFF;
    t[tb::kCopyback] = 0xFF;
    t[tb::kTiming1] = 0x20;
    t[tb::kTiming1 + 1] = 0x20;
    std::memset(t + tb::kPower, 0x96, 4);
    t[tb::kEpromFlags] = 0x0F;
    t[tb::kEpromFlags2] = 0xD0;
    t[tb::kEpromSpeed] = 0x08;
    t[tb::kClock1] = 0x02;
    t[tb::kClock1 + 1] = 0x05;
    std::memset(t + tb::kReserved, 0, 4);
    t[tb::kClock2] = 0x01;
    t[tb::kClock2 + 1] = 0xA2;
    t[tb::kClock2 + 2] = 0xA5;
    t[tb::kCache] = 0x00;
    t[tb::kWearLeveling] = kWearLevelOn;
}

// Only the low eight bits are kept: 300 in the parameter file is stored as 44.
uint8_t advancedByte(const std::string& path, const char* key, int64_t fallback) {
    return static_cast<uint8_t>(plat::ini::readInt(path, kAdvanced, key, fallback));
}

// Power consumption of the customer variants that configure it.
void applyPowerSettings(uint8_t* t, const std::string& path) {
    const uint16_t customer = BuildInfo.CustomerCode;
    if (customer == 0x6E) {
        t[0xFE] = advancedByte(path, "High Speed power consumption", 100);
        t[0xFF] = advancedByte(path, "Full Speed power consumption", 50);
        t[0x100] = advancedByte(path, "High Speed power consumption for other configuration", 50);
        t[0x101] = advancedByte(path, "Full Speed power consumption for other configuration", 100);
    } else if (customer == 7 || customer == 0x0C || customer == 0x80 || customer == 0x98) {
        // The high-speed value goes into the outer two of the four bytes and the full-speed value
        // into the inner two.
        t[0xFE] = t[0x101] = advancedByte(path, "High Speed power consumption", 150);
        t[0xFF] = t[0x100] = advancedByte(path, "Full Speed power consumption", 150);
    }
}

// Replaces the default speed in every case. Info byte 246 being 0xFF, or having its low two bits
// clear, gives 0; otherwise the configured value counts. A missing key reads 85, which is 0x55;
// -45 gives 0x44 and any other negative number 0x55. A non-zero "Set EPROM Speed" then puts 0x0A
// over all of these.
void applyEpromSpeed(uint8_t* t, const uint8_t* infoPage, const std::string& path) {
    uint8_t speed = 0;
    const uint8_t eprom = infoPage[246];
    if (eprom != 0xFF && (eprom & 0x03) != 0) {
        const int32_t configured =
            static_cast<int32_t>(plat::ini::readInt(path, kAdvanced, "EPROM Speed", 85));
        if (configured < 0)
            speed = configured == -45 ? 0x44 : 0x55;
        else
            speed = static_cast<uint8_t>(configured);
        t[tb::kEpromFlags] |= 0x02;
    }
    t[tb::kEpromSpeed] = speed;
    if (plat::ini::readInt(path, kAdvanced, "Set EPROM Speed", 0) != 0) t[tb::kEpromSpeed] = 0x0A;
}

// Samsung parts of early firmware that cache: the firmware's flash-type byte unset, the extra
// byte 1, firmware version 1.1 or older, and the second ID byte's top bit set.
void applySamsungCacheRule(uint8_t* t, const uint8_t* fw, const TFlashDetail& d) {
    // Reads as far as fw[7], so GetMPFlashTiming needs at least eight firmware bytes, where
    // TimingLookup alone needs three.
    if (d.Maker == kMakerSamsung && fw[6] == 0xFF && fw[7] == 1 && fw[0] <= 1 && fw[1] <= 1 &&
        (d.FlashId[1] & 0x80) != 0)
        t[tb::kCache] = 0xCD;
}

void setCopyback(uint8_t* t, uint32_t v) { t[tb::kCopyback] = static_cast<uint8_t>(v); }
void setCache(uint8_t* t, uint32_t v) { t[tb::kCache] = static_cast<uint8_t>(v); }
void setCacheRead(uint8_t* t, uint32_t v) { t[tb::kCacheRead] = static_cast<uint8_t>(v); }
void setWearLeveling(uint8_t* t, uint32_t v) {
    t[tb::kWearLeveling] = static_cast<uint8_t>(v);
    // The switch byte runs opposite to the setting: 0xEE stores 0 here, and 0 stores 0xEC. It
    // changes only when the key is present.
    t[tb::kWearLevelSwitch] = t[tb::kWearLeveling] == kWearLevelOn ? 0 : 0xEC;
}
void setWearCycle(uint8_t* t, uint32_t v) {
    t[tb::kWearCycle] = static_cast<uint8_t>(v);
    t[tb::kWearCycle + 1] = static_cast<uint8_t>(v >> 8);
}
void setPasswordWearLeveling(uint8_t* t, uint32_t v) {
    t[tb::kPasswordWearLeveling] = static_cast<uint8_t>(v);
}

struct Override {
    const char* key;
    uint32_t sentinel;                         // what a missing key reads as
    // The list refers to an array that lives as long as the local table in applyOverrides, so a
    // copied row must not outlive that table.
    std::initializer_list<uint32_t> accepted;  // empty: 0 to 0xFFFF
    int error;
    void (*apply)(uint8_t* t, uint32_t value);
};

// The 0xFFFF limit matches the two bytes setWearCycle stores. A small negative number in the file
// arrives as a large unsigned one, -1 as 0xFFFFFFFF, and is refused.
bool isAccepted(const Override& o, uint32_t value) {
    if (o.accepted.size() == 0) return value <= 0xFFFF;
    for (uint32_t a : o.accepted)
        if (value == a) return true;
    return false;
}

// 0, or the error of the first refused value; the values before it stay applied.
int applyOverrides(uint8_t* t, const std::string& path) {
    // Rows are applied in this order, which decides what is already in the block on an error: a
    // refused "Cache Read" returns 34 after the copyback and cache values were written.
    const Override overrides[] = {
        {"Disable copyback", kAbsent, {0, 0x0C}, 32, setCopyback},
        {"Cache", kAbsent, {0, 0xCD}, 33, setCache},
        {"Cache Read", kAbsentCacheRead, {0, 0x31}, 34, setCacheRead},
        {"Disable wear leveling", kAbsent, {0, 0xEE}, 35, setWearLeveling},
        {"Wear leveling command cycle", kAbsent, {}, 36, setWearCycle},
        {"Disable password wear leveling", kAbsent, {0, 0xEC}, 37, setPasswordWearLeveling},
    };
    for (const Override& o : overrides) {
        const uint32_t value = plat::ini::readInt(path, kAdvanced, o.key, o.sentinel);
        if (value == o.sentinel) continue;
        if (!isAccepted(o, value)) return o.error;
        o.apply(t, value);
    }
    return 0;
}

bool clockRulesOn(const std::string& path) {
    return plat::ini::readInt(path, kAdvanced, "xCE Flash Clock", 1) != 0;
}

// Flash types whose four chip enables are no separate dies: they keep the default clock.
bool fourCeKeepsClock(const uint8_t* infoPage) {
    switch (infoPage[proto::info::kFlashParam] & 0x0F) {
    case 3: case 4: case 5: case 7: case 8: case 10: case 13: return true;
    default: return false;
    }
}

// The list sizes set the copy lengths. More than two bytes in clock1 would run into the reserved
// bytes at 0x107, and more than three in clock2 into the cache byte at 0x10E.
void setClock(uint8_t* t, std::initializer_list<uint8_t> clock1, std::initializer_list<uint8_t> clock2) {
    std::memcpy(t + tb::kClock1, clock1.begin(), clock1.size());
    std::memcpy(t + tb::kClock2, clock2.begin(), clock2.size());
}

}  // namespace

// One buffer serves as question and answer: the request fields go in at its front, and after a
// successful call copyRecord reads the record from the same array. If no timing is found,
// tempBlock is left untouched.
int TimingLookup(uint8_t* tempBlock, const TFlashDetail& flashDetail, const uint8_t* infoPage,
                 uint8_t requestByte, const uint8_t* firmwareInfo) {
    if (tempBlock == nullptr || infoPage == nullptr || firmwareInfo == nullptr) return 1;
    const DllGetTimingFunction getTiming = BoundDllGetTiming();
    if (getTiming == nullptr) {
        plat::debugOut("---- _DllGetTiming(Function) is null----");
        return kTimingLibraryMissing;
    }
    plat::debugOut("---- Search TimingLookup in DLL----");
    uint8_t request[QUARTZ_LUT_REQUEST_SIZE] = {};
    request[0] = '9';
    request[1] = 0x22;
    request[2] = requestByte;
    std::memcpy(request + 3, firmwareInfo, 3);
    request[6] = 'B';
    request[8] = infoPage[proto::info::kFlashType];
    request[9] = infoPage[proto::info::kFlashCountCode];
    request[10] = flashDetail.ChipEnables;
    const auto ask = [&] {
        return getTiming(infoPage[proto::info::kFlashParam], flashDetail.Maker, BuildInfo.CustomerCode,
                         flashIdWord(flashDetail, 0), flashIdWord(flashDetail, 4), request);
    };
    bool found = ask() == 0;
    if (!found) plat::debugOut("---- No timing found ----");
    if (!found && asksTwice(flashDetail.Maker)) {
        // The second form differs from the first in its leading character, '7' instead of '9'.
        // Only bytes 0 to 6 are written again; the type, count and chip-enable bytes at 8 to 10
        // stay as the first call left them.
        const uint8_t head[7] = {'7', 0x22, requestByte, firmwareInfo[0], firmwareInfo[1],
                                 firmwareInfo[2], 'B'};
        std::memcpy(request, head, sizeof head);
        found = ask() == 0;
        if (!found) plat::debugOut("---- No timing found ----");
    }
    if (!found) return 255;
    copyRecord(request, tempBlock);
    logTiming(tempBlock);
    return 0;
}

int GetMPFlashTiming(uint16_t controllerCode, const uint8_t* firmwareInfo,
                     const TFlashDetail* flashDetail, const uint8_t* infoPage, const uint8_t*,
                     uint8_t* tempBlock, const std::string& parameterFilePath) {
    if (infoPage == nullptr || tempBlock == nullptr || firmwareInfo == nullptr ||
        flashDetail == nullptr || controllerCode != ControllerCodeK461)
        return 1;
    writeDefaults(tempBlock);
    applyPowerSettings(tempBlock, parameterFilePath);
    applyEpromSpeed(tempBlock, infoPage, parameterFilePath);
    // Every lookup failure, a missing library function included, becomes 255 here. The lookup must
    // precede the clock rules, because copying the record writes the same clock bytes and would
    // undo them.
    if (TimingLookup(tempBlock, *flashDetail, infoPage, 0, firmwareInfo) != 0) return 255;
    switch (flashDetail->Maker) {
    case kMakerHynix:
        if (ApplyXCEFlashClock(flashDetail, infoPage, tempBlock, parameterFilePath) != 0) return 16;
        break;
    case kMakerSamsung:
        if (ApplyXCEFlashClock2(flashDetail, infoPage, tempBlock, parameterFilePath) != 0) return 17;
        break;
    default: break;
    }
    // Placed after the lookup, which writes the cache byte too, and before the overrides, so a
    // "Cache" key of 0 can still clear the 0xCD set here.
    applySamsungCacheRule(tempBlock, firmwareInfo, *flashDetail);
    return applyOverrides(tempBlock, parameterFilePath);
}

int ApplyXCEFlashClock(const TFlashDetail* flashDetail, const uint8_t* infoPage, uint8_t* tempBlock,
                       const std::string& parameterFilePath) {
    if (flashDetail == nullptr || infoPage == nullptr || tempBlock == nullptr) return 1;
    if (!clockRulesOn(parameterFilePath)) return 0;
    const uint8_t* id = flashDetail->FlashId;
    const uint8_t ce = flashDetail->ChipEnables;
    // FlashId leaves out the maker, so the comparison starts at the byte after it. Eight chip
    // enables take the new clock whatever the flash type; four do so only for some types: low
    // nibble 1 changes the clock, 3 keeps the one from the record. No match is not an error and
    // still returns 0.
    if (id[0] == 0xD3 && id[1] == 0x85 && id[2] == 0x25 &&
        (ce == 8 || (ce == 4 && !fourCeKeepsClock(infoPage))))
        setClock(tempBlock, {0x02, 0x04}, {0x01, 0xA2, 0xA4});
    return 0;
}

int ApplyXCEFlashClock2(const TFlashDetail* flashDetail, const uint8_t* infoPage, uint8_t* tempBlock,
                        const std::string& parameterFilePath) {
    if (flashDetail == nullptr || infoPage == nullptr || tempBlock == nullptr) return 1;
    if (!clockRulesOn(parameterFilePath)) return 0;
    static constexpr uint8_t kParts[][4] = {{0xD3, 0x55, 0x25, 0x58}, {0xD3, 0x51, 0x95, 0x58},
                                            {0xD5, 0x55, 0x25, 0x68}, {0xD5, 0x51, 0xA6, 0x68},
                                            {0xD7, 0x55, 0xB6, 0x78}};
    // Also listed in kParts: this part takes the new clock with eight chip enables but not with
    // four.
    static constexpr uint8_t kNoFourCe[4] = {0xD7, 0x55, 0xB6, 0x78};
    const uint8_t* id = flashDetail->FlashId;
    bool known = false;
    for (const auto& part : kParts) known = known || std::memcmp(id, part, 4) == 0;
    const uint8_t ce = flashDetail->ChipEnables;
    if (known && (ce == 8 || (ce == 4 && !fourCeKeepsClock(infoPage) && std::memcmp(id, kNoFourCe, 4) != 0)))
        setClock(tempBlock, {0x01, 0x03}, {0x01, 0xA1, 0xA3});
    return 0;
}
