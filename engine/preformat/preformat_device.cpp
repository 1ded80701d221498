// The preformat proper: the new information page, the layout words, the low-level format on the
// locked volume and the checks of the drive that comes back.
#include <cstring>

#include "records/globals.h"
#include "device/controller_codes.h"
#include "device/flash_timing.h"
#include "device/info_pages.h"
#include "device/preformat_command.h"
#include "device/standard_commands.h"
#include "device/timing_library.h"
#include "device/vendor_queries.h"
#include "device/volume_lock.h"
#include "engine/preformat/preformat.h"
#include "engine/preformat/preformat_rd.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

constexpr int kReadyTries = 10;
constexpr uint32_t kFirstProbePauseMs = 500;
constexpr uint32_t kReadyRetryPauseMs = 500;
constexpr uint32_t kAfterReadyPauseMs = 1000;
constexpr uint16_t kCustomerCode = 0x0090;
constexpr uint32_t kRsaDisableByte = 310;
constexpr uint32_t kSamsungReplugByte = 299;
// A failed INFO page read or write in the preformat gives the error of the same read or write
// elsewhere: "Read InfoBlock " and "Write Info Block error".
constexpr uint16_t kReadInfoPageFailed = 3034;
constexpr uint16_t kWriteInfoPageFailed = 3036;
constexpr uint16_t kNotReadyAfterFormat = 3015;  // "Device not ready"

struct Job {
    Job(uint8_t subCode_, uint8_t onePlane_, uint8_t kind, uint8_t letter_, TSlotData* slot_, const std::string& path_,
        uint16_t* errOut_, int32_t clusterSize_)
        : subCode(subCode_), onePlane(onePlane_), sequencerKind(kind), letter(letter_), slot(slot_), path(path_),
          errOut(errOut_), clusterSize(clusterSize_), major(slot_->FirmwareInfo[0]), minor(slot_->FirmwareInfo[1]) {}

    uint8_t subCode;
    uint8_t onePlane;
    uint8_t sequencerKind;
    uint8_t letter;
    TSlotData* slot;
    const std::string& path;
    uint16_t* errOut;
    int32_t clusterSize;

    uint8_t major, minor;  // firmware version
    bool advance = true;
    bool openInterleave = false;
    bool noMedium = false;
    uint32_t target = 0;
    uint32_t capacity = 0;  // MB; the capacity the checks after the format compare
    TPreformatLayout layout;

    int fail(uint16_t code, int result) const {
        *errOut = code;
        return result;
    }
    uint32_t setting(const char* section, const char* key, uint32_t fallback) const {
        return plat::ini::readInt(path, section, key, fallback);
    }
    bool firmwareFrom68() const { return major == 6 && minor >= 8; }
};

bool flashIdIs(const TSlotData& slot, std::initializer_list<uint8_t> id) {
    return std::memcmp(slot.FlashDetail.FlashId, id.begin(), id.size()) == 0;
}

bool openInterleaveOf(const Job& job) {
    const uint32_t setting = job.setting("Configuration", "OpenInterleave", 255);
    if (setting != 255) return setting != 0;
    return flashIdIs(*job.slot, {0xD7, 0x94, 0x3E, 0x84}) ||
           (flashIdIs(*job.slot, {0xD9, 0xD5, 0x3E, 0x88}) && job.firmwareFrom68());
}

// Firmware 6.8 and later takes a temporary information block with the flash timing; older
// firmware whose "INFO" page holds a device descriptor gets the page rewritten. 0; 3 when the
// drive refused the block or the page.
int rebuildInfoPage(Job& job, const uint8_t* info) {
    const bool temporary = job.firmwareFrom68();
    const bool descriptor = info[0] == 0x12 && info[1] == 0x01 && info[2] == 0x00 && info[3] == 0x02;
    if (!temporary && !descriptor) return 0;
    uint8_t page[kInfoPageLength];
    BuildDefaultInfoPage(page);
    if (temporary) page[96] = 0;
    TSlotData& slot = *job.slot;
    GetMPFlashTiming(slot.IcId, slot.FirmwareInfo, &slot.FlashDetail, slot.InfoPage, slot.RdPage, page, job.path);
    TweakInfoPage(page);
    if (!job.advance) return 0;
    if (temporary) {
        plat::debugOut("Write temp infoblock");
        job.subCode |= proto::kPreformatTempBlockBit;
        return NT_WriteTempInfoBlock(job.letter, page) != 0 ? job.fail(3036, 3) : 0;
    }
    return NT_WriteInfoBlock(job.letter, page) != 0 ? job.fail(3036, 3) : 0;
}

void disableRsa(const Job& job) {
    plat::debugOut("update RSA ");
    uint8_t block[kInfoPageLength] = {};
    NT_ReadInfoBlock(job.letter, nullptr, block);
    block[kRsaDisableByte] = ParameterData.RSADisable;
    if (NT_WriteInfoBlock(job.letter, block) != 0) plat::debugOut("Update Info Block [Disable RSA] fail");
}

bool probeNoMedium(uint8_t letter) {
    uint8_t sense[kSenseDataLength];
    std::memset(sense, 0xFF, sizeof sense);
    NT_TestUnitReady(letter, sense);
    return sense[2] == 2 && sense[12] == 0x3A;
}

// Up to ten TEST UNIT READY, 500 ms apart after a failed one, until the drive is ready: whether
// it became ready.
bool waitReady(uint8_t letter) {
    uint8_t sense[kSenseDataLength];
    bool ready = false;
    for (int tries = 0; tries < kReadyTries && !ready; ++tries) {
        std::memset(sense, 0xFF, sizeof sense);
        const int result = NT_TestUnitReady(letter, sense);
        if (result != 0) {
            plat::debugOut("%c: sense: 2: %02X 12: %02X 13: %02X\r\n", letter, sense[2], sense[12], sense[13]);
            plat::sleepMs(kReadyRetryPauseMs);
        }
        ready = result == 0 && sense[2] == 0 && sense[12] == 0;
    }
    plat::sleepMs(kAfterReadyPauseMs);
    return ready;
}

uint32_t packed(const uint8_t* bytes, int count) {
    uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i) v = v << 8 | bytes[i];
    return v;
}

void libraryLayout(Job& job, DoPreformatFunction doPreformat) {
    TSlotData& slot = *job.slot;
    const TPreformatRd rd(slot);
    uint32_t alt = AltResultColours;
    uint8_t scratch[512] = {};
    doPreformat(job.letter, kCustomerCode, slot.RdPage, slot.InfoPage, &alt, 1, rd.flashCount, job.subCode,
                job.onePlane, job.sequencerKind, slot.FlashDetail.Maker, job.path.c_str(), job.target, job.errOut,
                ControllerCodeK461, rd.blocksPerChip() % 1418 != 0 ? 'C' : 'V', job.layout.L,
                packed(slot.FirmwareInfo, 4), packed(slot.FirmwareInfo + 4, 4), slot.FirmwareInfo[8], 0, scratch);
    AltResultColours = alt;
}

// Steps up to the locked volume: 0 or the step's result.
int prepare(Job& job) {
    uint8_t page[kInfoPageLength] = {};
    NT_ReadInfoBlock(job.letter, proto::kPageRd, page);
    job.openInterleave = openInterleaveOf(job);
    job.advance = job.setting("Configuration", "AdvancePreformat", 1) != 0;
    if (NT_ReadInfoBlock(job.letter, proto::kPageInfo, page) != 0) return job.fail(kReadInfoPageFailed, 7);
    if (int r = rebuildInfoPage(job, page)) return r;
    if (job.setting("Configuration", "DefaultPreformat", 0) == 0)
        job.target = GetTargetCapacity(job.slot, job.path, job.errOut, job.clusterSize);
    if (NT_ReadInfoBlock(job.letter, proto::kPageInfo, page) != 0) return job.fail(kReadInfoPageFailed, 7);
    if (ParameterData.RSADisable != 0) disableRsa(job);
    job.noMedium = probeNoMedium(job.letter);
    plat::sleepMs(kFirstProbePauseMs);
    if (PreformatPrecheck(1, job.letter, job.slot, job.errOut) != 0) return 2;

    job.capacity = job.setting("Configuration", "Preformat Target Capacity", 0);
    if (job.capacity == 0) job.capacity = job.target;
    const uint8_t level = job.slot->InfoPage[396] >> 4;
    if (level == 5 || level == 6) job.capacity &= ~1u, job.target &= ~1u;
    const TPreformatRd rd(*job.slot);
    if (job.major < 1 && job.minor < 4 && rd.flashCount > 1) return job.fail(4051, 8);
    CheckDieEntries(job.slot);
    // The scan answers 0 or 1, and only answers above 2 (or 2 on firmware 5.1) stop a preformat.
    if (rd.diePath() && job.capacity != 0 && rd.dieWord(0) == 0) {
        const int hv =
            CheckFlashHV(job.subCode, job.onePlane, job.sequencerKind, job.letter, job.slot, job.path, job.errOut);
        if (hv > 2 || (hv == 2 && job.major == 5 && job.minor == 1)) return job.fail(4052, 4);
    }
    if (DoPreformatFunction doPreformat = BoundDoPreformat())
        libraryLayout(job, doPreformat);
    else if (job.capacity != 0)
        ComputePreformatLayout(*job.slot, job.capacity, job.noMedium, job.layout);
    return 0;
}

// The format command on the locked volume: 0; 4 lock, 5 unlock, 11 the command failed.
int format(Job& job) {
    plat::debugOut("In Lock Vlume");
    DeviceHandle volume;
    if (OpenLockVolume(kVolumeByLetter, job.letter, volume) != 0) {
        plat::debugOut("Lock Vlume fail");
        return job.fail(3016, 4);
    }
    plat::debugOut("Out Lock Vlume");
    const int sent = NT_Preformat(volume, job.subCode, 1, 0, 0, job.layout.L, job.onePlane == 1, 0, 0, *job.slot,
                                  job.openInterleave);
    if (UnlockCloseVolume(kVolumeByLetter, volume) != 0) return job.fail(3017, 5);
    return sent != 0 ? job.fail(4001, 11) : 0;
}

// Sectors of the formatted flash by the new "RD" page.
uint64_t deviceSectors(const TPreformatRd& rd) {
    if (rd.diePath()) return uint64_t{rd.dieTotal()} * rd.unitSectors();
    const uint32_t m = rd.interleave() == 0 || rd.interleave() == 0xFF ? 1 : rd.interleave();
    return uint64_t{rd.plainBlocks()} * rd.unitSectors() * m;
}

int readRd(Job& job, int readFailure, int invalid) {
    uint8_t page[kInfoPageLength] = {};
    if (NT_ReadInfoBlock(job.letter, proto::kPageRd, page) != 0) return job.fail(3035, readFailure);
    std::memcpy(job.slot->RdPage, page, 512);
    // A page without a unit size cannot be checked against a capacity.
    if (page[0] != proto::rd::kRdValid || TPreformatRd(*job.slot).unitSectors() == 0) return job.fail(3035, invalid);
    return 0;
}

// The drive after the format: state, readiness, dies and capacity.
int checkFormatted(Job& job) {
    uint8_t status[kDirectOpLength];
    std::memset(status, 0xFF, sizeof status);
    // The query zeroes its reply before each try: a state that was never read must not pass as 0.
    if (NT_Direct_Op_All(0, job.letter, proto::kDirectOpStatus, status) != 0) return job.fail(4001, 8);
    if (status[1] != 0 && status[1] != 2) return job.fail(4001, 8);
    waitReady(job.letter);

    uint32_t capacity2 = job.setting("Configuration", "Preformat Target Capacity", 0);
    if (capacity2 == 0) capacity2 = job.target;
    if (capacity2 != 0) {
        if (int r = readRd(job, 9, 10)) return r;
        const TPreformatRd rd(*job.slot);
        if (rd.diePath()) {
            const uint64_t total = rd.dieTotal();
            const uint64_t need = (uint64_t{capacity2} * 2048 + rd.unitSectors() - 1) / rd.unitSectors();
            if (total < need) return job.fail(3084, 12);
            if ((total - need) * rd.unitSectors() / 2048 > 2) return job.fail(3084, 13);
        }
    }
    uint8_t page[kInfoPageLength] = {};
    if (NT_ReadInfoBlock(job.letter, nullptr, page) != 0) return job.fail(3033, 14);
    std::memcpy(job.slot->InfoPage, page, 512);
    uint8_t sense[kSenseDataLength];
    NT_RequestSense(job.letter, sense);
    NT_RequestSense(job.letter, sense);
    plat::debugOut("%c: test unit ready\r\n", job.letter);
    // The first wait may end before the drive is back; after the second one it must be: a drive
    // that is still not ready has not come back from its preformat (after the capacity check,
    // which names a wrong capacity more precisely).
    const bool ready = waitReady(job.letter);

    if (job.capacity != 0) {
        if (int r = readRd(job, 15, 15)) return r;
        const auto device = static_cast<int64_t>(deviceSectors(TPreformatRd(*job.slot)));
        const int64_t difference = int64_t{job.capacity} * 2048 - device;
        if (difference > 1024 || difference < -1024) return job.fail(3035, 16);
    }
    return ready ? 0 : job.fail(kNotReadyAfterFormat, 17);
}

// Samsung flash on firmware up to 1.5 needs byte 299 of its "INFO" page, and a replug.
int samsungRule(Job& job) {
    TSlotData& slot = *job.slot;
    slot.ForceInfoByte299 = 0;
    if (slot.FlashDetail.Maker != 0xEC || (slot.InfoPage[396] >> 4) != 5 || job.major != 1 || job.minor > 5) return 0;
    slot.ForceInfoByte299 = 1;
    ReplugRequested = 1;
    uint8_t page[kInfoPageLength] = {};
    if (NT_ReadInfoBlock(job.letter, proto::kPageInfo, page) != 0) return job.fail(kReadInfoPageFailed, 7);
    if (page[172] == 0xFF) page[172] = 3;
    page[kSamsungReplugByte] = 0xA0;
    return NT_WriteInfoBlock(job.letter, page) != 0 ? job.fail(kWriteInfoPageFailed, 6) : 0;
}

}  // namespace

int DevPreformat(uint8_t subCode, uint8_t onePlane, uint8_t sequencerKind, uint8_t letter, TSlotData* slot,
                 const std::string& parameterFilePath, uint16_t* errOut, int32_t clusterSize) {
    if (!errOut) return 1;
    if (!slot) {
        *errOut = 3003;
        return 1;
    }
    Job job(subCode, onePlane, sequencerKind, letter, slot, parameterFilePath, errOut, clusterSize);
    if (int r = prepare(job)) return r;
    if (int r = format(job)) return r;
    if (int r = checkFormatted(job)) return r;
    if (int r = samsungRule(job)) return r;
    if (job.firmwareFrom68()) NT_Vendor0D(letter, 255);
    return 0;
}
