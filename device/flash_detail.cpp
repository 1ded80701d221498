/*
 * Identifies a drive's flash by querying the drive through its letter and decoding the answers.
 * getFlashDetails collects the flash ID, the status bytes, the "RD" page and the information block
 * in that order and stops at the first failure with that stage's code. Two helpers then turn
 * information-block bytes into a chip size and a reduced chip-enable count. DecodeFlashParam
 * stands apart and works on a block its caller has already read.
 */
#include "device/flash_detail.h"

#include <cstring>

#include "device/byte_order.h"
#include "device/info_pages.h"
#include "device/protocol.h"
#include "device/vendor_queries.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

constexpr int kTries = 15;
constexpr uint32_t kTryPauseMs = 25;
constexpr uint8_t kRdFormat = 2;   // "RD" byte 18
constexpr uint32_t kRdFormatOffset = 18;

// Runs query up to kTries times, kTryPauseMs apart, until it gives 0; the last result.
template <class Query>
int withTries(const char* name, Query query) {
    // The first attempt has no pause before it, so a query that keeps failing costs 14 pauses, 350
    // ms, besides its own time.
    int result = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0) plat::sleepMs(kTryPauseMs);
        result = query();
        plat::debugOut("%s return code %d", name, result);
        if (result == 0) break;
    }
    return result;
}

struct SizeClass {
    uint32_t megabytes;
    uint8_t ids[5];  // device-ID bytes; unused entries 0 (0 is no device ID)
};

constexpr SizeClass kSizeClasses[] = {
    {4, {0x6B, 0xE3, 0xE5}},
    {8, {0xE6}},
    {16, {0x73}},
    {32, {0x75}},
    {64, {0x66, 0x76, 0x9E}},
    {128, {0x01, 0x79, 0xA1, 0xC1, 0xF1}},
    {256, {0x71, 0xCA, 0xDA}},
    {512, {0x29, 0xCC, 0xDC}},
    {1024, {0xB3, 0xC3, 0xD3}},
    {2048, {0x48, 0xB5, 0xC5, 0xD5}},
    {4096, {0x68, 0xB7, 0xD7}},
    {8192, {0x88, 0xC7, 0xCE, 0xD9, 0xDE}},
};

}  // namespace

uint32_t FlashIdToSizeMB(uint8_t deviceId) {
    // Unused ids entries are 0, so without this test a zero byte would match the padding of the
    // first class and come back as 4 MB.
    if (deviceId == 0) return 0;
    for (const SizeClass& c : kSizeClasses)
        for (uint8_t id : c.ids)
            if (id == deviceId) return c.megabytes;
    return 0;
}

uint8_t AdjustChipEnables(uint8_t chipEnables, uint8_t flashParameter) {
    uint8_t divisor = 1;
    switch (flashParameter & 0x0F) {
    case 4: case 8: divisor = 4; break;
    case 1: case 3: case 5: case 7: case 10: case 11: case 13: divisor = 2; break;
    default: break;
    }
    // Integer division: 8 chip enables with nibble 4 give 2, while 1 with nibble 4 gives 0 and is
    // lifted to 1 below.
    const uint8_t adjusted = chipEnables / divisor;
    return adjusted == 0 && chipEnables != 0 ? 1 : adjusted;
}

int getFlashDetails(uint8_t letter, TFlashDetail* out) {
    if (out == nullptr) return 1;
    // Cleared first, so after an error the fields of the stages not reached read 0, while those
    // already filled keep their values.
    std::memset(out, 0, sizeof *out);
    plat::debugOut("Get Falsh Details===================");
    plat::debugOut("%c", letter);

    uint8_t flashId[kFlashIdLength];
    const int idResult = withTries("NT_GetFlashExtendID", [&] {
        // Cleared on each try, so bytes of a failed try cannot mix into the ID of a later one.
        std::memset(flashId, 0, sizeof flashId);
        return NT_GetFlashExtendID(letter, flashId);
    });
    if (idResult != 0) return 2;
    // The first byte of the answer is the maker; FlashId starts at the second, so its indices are
    // one lower than in the raw answer.
    out->Maker = flashId[0];
    std::memcpy(out->FlashId, flashId + 1, sizeof out->FlashId);

    uint8_t status[kDirectOpLength] = {};
    if (withTries("NT_Direct_Op", [&] { return NT_Direct_Op(letter, proto::kDirectOpStatus, status); }) != 0)
        return 3;
    out->ControllerCode = status[6];
    out->ChipEnables = status[7];

    uint8_t rd[kInfoPageLength] = {};
    if (NT_ReadInfoBlock_All(0, letter, proto::kPageRd, rd) != 0) return 17;
    if (rd[proto::rd::kValid] != proto::rd::kRdValid) return 18;
    if (rd[kRdFormatOffset] != kRdFormat) return 19;
    out->RdByte1 = rd[proto::rd::kChips];
    out->RdWord2 = little16(rd + proto::rd::kPagesPerBlock);
    out->UnitSectors = little16(rd + proto::rd::kUnitSectors);
    out->RdByte35 = rd[proto::rd::kInterleave];
    if (out->RdByte1 == 0 || out->RdWord2 == 0 || out->UnitSectors == 0) return 20;
    // Chip and die counts index per-die fields of the "RD" page later: no more than it holds.
    if (out->RdByte1 > kMaxChipEnables || out->RdByte35 > kMaxChipEnables) return 20;

    // Tested only after the "RD" page, so a drive with both a bad page and a bad count reports the
    // page's code.
    if (out->ChipEnables == 0 || out->ChipEnables > kMaxChipEnables) return 4;

    uint8_t info[kInfoPageLength] = {};
    if (NT_ReadInfoBlock_All(0, letter, nullptr, info) != 0) return 21;
    out->AdjustedChipEnables = AdjustChipEnables(out->ChipEnables, info[proto::info::kFlashParam]);
    out->ChipSizeMB = FlashIdToSizeMB(info[proto::info::kFlashDeviceId]);
    if (out->ChipSizeMB == 0) return 23;

    plat::debugOut("getFlashDetails(OK) : maker=0x%2x id=0x%02x%02x %08x code=0x%2x count=%d", out->Maker,
                   out->FlashId[0], out->FlashId[1],
                   static_cast<unsigned>(out->FlashId[2] << 24 | out->FlashId[3] << 16 | out->FlashId[4] << 8 |
                                         out->FlashId[5]),
                   out->ControllerCode, out->ChipEnables);
    plat::debugOut("End Get Falsh Detail");
    return 0;
}

int DecodeFlashParam(const uint8_t* infoBlock, uint8_t* typeCode, uint8_t* level) {
    if (infoBlock == nullptr || typeCode == nullptr || level == nullptr) return 1;
    *typeCode = 0;
    *level = 0;
    if (little16(infoBlock + proto::info::kFirmwareSignature) != proto::info::kFirmwareSignatureWord) return 2;
    if (infoBlock[proto::info::kFirmwareForm] != 1) return 0;
    const uint8_t minor = infoBlock[proto::info::kFirmwareFormMinor];
    const uint8_t flash = infoBlock[proto::info::kFlashParam];
    const uint8_t low = flash & 0x0F;
    // Newer firmware adds type codes to the older ones: flash byte 0x27 gives level 2 from minor
    // 13 on, but type code 7 only from 18. Below 13 both outputs stay 0 and the result is still 0.
    if (minor >= 13) {
        *level = flash >> 4;
        if (low == 5 || low == 6) *typeCode = low;
    }
    if (minor >= 18 && low == 7) *typeCode = 7;
    if (minor >= 22 && low >= 8 && low <= 13) *typeCode = low;
    return 0;
}
