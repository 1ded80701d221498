// A fault on one drive of sixteen in each step of a production Start: that drive alone fails,
// with the error of the step, and the run ends. Every row is one Start of its own (a test of its
// own for CTest, so the rows run side by side).
//
// The ordinals (nth) count the matching commands of the faulty drive from the start of the row's
// phase. On the sample's drives (mode 3, factory-new, no INFO page) the phases send:
//  preformat (16): 12 INQUIRY; 06 05 "INFO" (sample check), info block (#2); pages: "RD" (#3),
//    info block (#4), flash ID 06 56, 06 A0, "RD" (#5), info block (#6); DevPreformat: "RD"
//    (#7), "INFO" (#8, #9), TEST UNIT READY (#1); precheck: "RD" (#10), info block (#11), 06 56,
//    06 A0, "RD" (#12), info block (#13); 06 35 preformat; 06 A0 state (#3); TEST UNIT READY
//    (#2..); "RD" (#14), info block (#15), REQUEST SENSE x2, TEST UNIT READY, "RD" (#16).
//  test (17): 12 INQUIRY; 06 05 info block: flash type bytes (#1), info page check (#2), LUN
//    order (#3); "INFO" (sample check, #4); TEST UNIT READY (#1); pages: "INFO" (#5), "RD" (#6),
//    info block (#7), 06 56, 06 A0, "RD" (#8), info block (#9); 25 READ CAPACITY (#1); disk
//    status 0D (#1); read/write test: TEST UNIT READY (#2), READ CAPACITY (#2), "INFO" (#10),
//    06 06 INFO write (#1), READ CAPACITY (#3), TEST UNIT READY (#3), WRITE(10) #1-#128 and
//    READ(10) #1-#192 (each backup chunk read twice);
//    build: 06 0B hidden area (#1-#16), hidden image (#17), formatter WRITE(10) #129-#192 and
//    READ(10) #193-#196, folder copy READ(10) from #197 (each read twice) and WRITE(10)
//    #193-#259; INFO write 06 06 (#2), REQUEST SENSE, its verify "INFO" (#11); the late-bad-block
//    step sends nothing.
// The device layer sends a refused sector transfer up to 11 times and a refused query (06 56,
// 06 A0) up to 6 times, and the flash details try 15 times: a status fault meant to stop those
// strikes every matching command from the nth on.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "records/globals.h"
#include "device/protocol.h"
#include "tests/integration/engine/support/fault_matrix.h"
#include "tests/integration/engine/support/layouts.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;
using emu::FaultKind;

constexpr uint8_t kTestUnitReady = 0x00, kInquiry = 0x12, kReadCapacity = 0x25, kRead10 = 0x28, kWrite10 = 0x2A,
                  kModeSense = 0x5A, kVendor = proto::kOpVendor, kDiskStatus = proto::kOpDiskStatus;
constexpr uint8_t kPageRead = proto::kSubReadInfoBlock, kPageWrite = proto::kSubWriteInfoBlock,
                  kVendorWrite = proto::kSubVendorWrite, kFlashId = proto::kSubFlashId, kDirectOp = proto::kSubDirectOp,
                  kPreformat = proto::kSubPreformat, kNandTest = proto::kSubNandTest;
constexpr uint8_t kSetPassword = proto::kOpSetPassword;

// The nth page read (06 05) and only that one.
emu::Fault PageRead(FaultKind kind, int nth) { return Strike(kind, kVendor, kPageRead, nth, 1); }

// Data-in byte `offset` of the nth matching command arrives with `mask` flipped.
emu::Fault Flip(uint8_t opcode, std::optional<uint8_t> subcode, int nth, uint32_t offset, uint8_t mask) {
    emu::Fault fault = Strike(FaultKind::kFlipBits, opcode, subcode, nth, 1);
    fault.flipOffset = offset;
    fault.flipMask = mask;
    return fault;
}

emu::Fault WithSense(emu::Fault fault, emu::SenseCode sense) {
    fault.sense = sense;
    return fault;
}

emu::Fault WithTransportError(emu::Fault fault, int error) {
    fault.transportError = error;
    return fault;
}

struct Setting {
    const char* section;
    const char* key;
    const char* value;
};

struct Row {
    StepFault fault;
    std::vector<Setting> settings = {};  // changes of the sample parameter file
    // The layout the sample files are turned into first, and the drives of the run (two letters
    // a drive leave room for eight).
    void (*layout)(const fs::path&) = nullptr;
    int drives = kMatrixDrives;
    Devices devices = Devices::kEmulator;
};

// Error numbers (string ids) the steps end with.
enum : uint16_t {
    kFcError = 3013,
    kDeviceNotReady = 3015,
    kNoMedium = 3014,
    kReadInfoBlock = 3034,
    kReadOnlyPage = 3035,
    kReadVersionPage = 3033,
    kNotSupportedIc = 3020,
    kNotUsb2Port = 3021,
    kFirmwareTooNew = 3005,
    kHardwareError = 3174,
    kGetFlashInformation = 3030,
    kGetFlashParameter = 3173,
    kReadDriveCapacity = 3175,
    kGetDeviceType = 3177,
    kNotSupportedMode = 3022,
    kCheckDeviceConfigure = 3178,
    kNeedsPreformatFirst = 3025,
    kFlashSize = 3050,
    kFlashCount = 3051,
    kGetDiskStatus = 3189,
    kConfigureSize = 3080,
    kInPrivacyArea = 3187,
    kClearPassword = 3190,
    kFlashRead = 3170,
    kFlashVerify = 3172,
    kClearHiddenArea = 3181,
    kWriteHiddenImage = 3149,
    kFormatFileSystem = 3130,
    kCopySource = 3158,
    kWriteInfoBlock = 3036,
    kVerifyInfoBlock = 3037,
    kPreformatStatus = 4001,
    kUnlockVolume = 3017,
    kTooManyBadBlocks = 3300,
    kTestLockError = 4050,
    kWriteImage = 3140,
    kWriteCdromImage = 3141,
    kWriteHddImage = 3153,
    kWriteAreaImage = 3154,
    kSecurePassword = 3191,
    kSerialNumberRange = 3007,
    kNoFlashTiming = 3023,
};

const emu::SenseCode kNotReady{0x02, 0x04, 0x01};  // becoming ready

std::vector<Row> SampleRows() {
    const int T = WORK_TEST;
    return {
        // Test initialisation: inquiry.
        {{"test init: every inquiry refused", T, {Strike(FaultKind::kStatus, kInquiry)}, kGetDeviceType}},
        {{"test init: drive pulled at the inquiry", T, {Strike(FaultKind::kPull, kInquiry, {}, 1, 1)}, kGetDeviceType}},
        // Test initialisation: the pages of the first checks.
        {{"test init: flash type bytes unreadable", T, {PageRead(FaultKind::kStatus, 1)}, kFcError}},
        {{"test init: info page check unreadable", T, {PageRead(FaultKind::kTransport, 2)}, kFcError}},
        {{"test init: LUN order: info block unreadable", T, {PageRead(FaultKind::kStatus, 3)}, kReadVersionPage}},
        {{"test init: LUN order: signature flipped", T, {Flip(kVendor, kPageRead, 3, 196, 0x01)}, kReadVersionPage}},
        // Test initialisation: wait ready.
        {{"test init: wait ready: never ready", T, {WithSense(Strike(FaultKind::kStatus, kTestUnitReady), kNotReady)},
          kNoMedium}},
        {{"test init: wait ready: hardware error", T, {Strike(FaultKind::kStatus, kTestUnitReady)}, kDeviceNotReady}},
        {{"test init: wait ready: transport error", T, {Strike(FaultKind::kTransport, kTestUnitReady)}, kDeviceNotReady}},
        {{"test init: drive pulled at wait ready", T, {Strike(FaultKind::kPull, kTestUnitReady, {}, 1, 1)},
          kDeviceNotReady}},
        // Test initialisation: pages.
        {{"test init: pages: INFO page refused", T, {PageRead(FaultKind::kStatus, 5)}, kReadInfoBlock}},
        {{"test init: pages: RD page refused", T, {PageRead(FaultKind::kStatus, 6)}, kReadOnlyPage}},
        {{"test init: pages: RD page flipped", T, {Flip(kVendor, kPageRead, 6, 0, 0x01)}, kReadOnlyPage}},
        {{"test init: pages: info block in transport", T, {PageRead(FaultKind::kTransport, 7)}, kReadVersionPage}},
        {{"test init: pages: controller type flipped", T, {Flip(kVendor, kPageRead, 7, 454, 0x01)}, kNotSupportedIc}},
        {{"test init: pages: USB port byte flipped", T, {Flip(kVendor, kPageRead, 7, 245, 0x31)}, kNotUsb2Port}},
        {{"test init: pages: firmware signature flipped", T, {Flip(kVendor, kPageRead, 7, 450, 0x01)}, kHardwareError}},
        {{"test init: drive pulled at the pages", T, {Strike(FaultKind::kPull, kVendor, kPageRead, 6, 1)},
          kReadOnlyPage}},
        // Test initialisation: firmware date and mode.
        {{"test init: firmware date flipped", T, {Flip(kVendor, kPageRead, 7, 151, 0x10)}, kFirmwareTooNew}},
        {{"test init: mode byte flipped to no mode", T, {Flip(kVendor, kPageRead, 7, 390, 0x01)}, kNotSupportedMode}},
        // Test initialisation: flash parameters.
        {{"test init: flash ID refused", T, {Strike(FaultKind::kStatus, kVendor, kFlashId)}, kGetFlashInformation}},
        {{"test init: flash state refused", T, {Strike(FaultKind::kTransport, kVendor, kDirectOp)},
          kGetFlashInformation}},
        {{"test init: no chip enable", T, {Flip(kVendor, kDirectOp, 1, 7, 0x01)}, kGetFlashInformation}},
        {{"test init: flash detail RD page refused", T, {PageRead(FaultKind::kStatus, 8)}, kGetFlashInformation}},
        {{"test init: flash device ID flipped", T, {Flip(kVendor, kPageRead, 7, 172, 0x01)}, kGetFlashParameter}},
        {{"test init: capacity refused", T, {Strike(FaultKind::kStatus, kReadCapacity, {}, 1, 1)}, kReadDriveCapacity}},
        {{"test init: drive pulled at the capacity", T, {Strike(FaultKind::kPull, kReadCapacity, {}, 1, 1)},
          kReadDriveCapacity}},
        // The layout and mode checks of the production sequence.
        {{"layout: drive reports two LUNs' mode", T, {Flip(kVendor, kPageRead, 7, 390, 0xF8)}, kCheckDeviceConfigure}},
        {{"layout: drive reports an incompatible mode", T, {Flip(kVendor, kPageRead, 7, 390, 0xF0)},
          kNeedsPreformatFirst}},
        // DevCheckReset: password and size.
        {{"check reset: disk status refused", T, {Strike(FaultKind::kStatus, kDiskStatus, {}, 1, 1)}, kGetDiskStatus}},
        {{"check reset: drive pulled at the disk status", T, {Strike(FaultKind::kPull, kDiskStatus, {}, 1, 1)},
          kGetDiskStatus}},
        {{"check reset: drive reports its private area open", T, {Flip(kDiskStatus, {}, 1, 0, 0x02)}, kInPrivacyArea}},
        {{"check reset: password left on the drive will not clear", T, {Strike(FaultKind::kStatus, kDiskStatus, {}, 3, 2)},
          kClearPassword, false, [](emu::Drive& d) {
              d.adjust([](emu::DriveState& s) {
                  s.passwordState = proto::kPasswordClosed;
                  s.password = "left";
              });
          }}},
        {{"check reset: password left on the drive, status lost after the clear", T,
          {Strike(FaultKind::kTransport, kDiskStatus, {}, 4, 1)}, kGetDiskStatus, false, [](emu::Drive& d) {
              d.adjust([](emu::DriveState& s) {
                  s.passwordState = proto::kPasswordClosed;
                  s.password = "left";
              });
          }}},
        // The read/write test.
        {{"read/write test: drive pulled", T, {Strike(FaultKind::kPull, kRead10, {}, 20, 1)}, 3144}},
        {{"read/write test: every write refused", T, {Strike(FaultKind::kStatus, kWrite10)}, kFlashRead}},
        {{"read/write test: flipped bit on read", T, {Strike(FaultKind::kFlipBits, kRead10)}, kFlashVerify}},
        {{"read/write test: writes fail in transport", T, {Strike(FaultKind::kTransport, kWrite10, {}, 3)}, kFlashRead}},
        {{"read/write test: never ready", T, {WithSense(Strike(FaultKind::kStatus, kTestUnitReady, {}, 2), kNotReady)},
          kNoMedium}},
        {{"read/write test: capacity refused", T, {Strike(FaultKind::kStatus, kReadCapacity, {}, 2)},
          kReadDriveCapacity}},
        {{"read/write test: INFO page for the timing refused", T, {PageRead(FaultKind::kStatus, 10)}, kReadInfoBlock}},
        {{"read/write test: INFO page with the timing refused", T,
          {Strike(FaultKind::kStatus, kVendor, kPageWrite, 1, 1)}, kWriteInfoBlock}},
        // The build: hidden area, format, folder copy.
        {{"build: hidden area fill refused", T, {Strike(FaultKind::kStatus, kVendor, kVendorWrite, 1)},
          kClearHiddenArea}},
        {{"build: hidden image write in transport", T, {Strike(FaultKind::kTransport, kVendor, kVendorWrite, 17, 1)},
          kWriteHiddenImage}},
        {{"build: drive pulled at the hidden area", T, {Strike(FaultKind::kPull, kVendor, kVendorWrite, 5, 1)},
          kClearHiddenArea}},
        {{"build: format write refused", T, {Strike(FaultKind::kStatus, kWrite10, {}, 129)}, kFormatFileSystem}},
        {{"build: format read refused", T, {Strike(FaultKind::kStatus, kRead10, {}, 193)}, kFormatFileSystem}},
        {{"build: drive pulled at the format", T, {Strike(FaultKind::kPull, kWrite10, {}, 140, 1)}, kFormatFileSystem}},
        {{"build: folder copy read refused", T, {Strike(FaultKind::kStatus, kRead10, {}, 204)}, kCopySource}},
        {{"build: folder copy boot sector read flipped", T, {Flip(kRead10, {}, 197, 13, 0x01)}, kCopySource}},
        {{"build: folder copy FAT read flipped", T, {Flip(kRead10, {}, 214, 1000, 0x01)}, kCopySource}},
        {{"build: folder copy write in transport", T, {Strike(FaultKind::kTransport, kWrite10, {}, 195, 1)},
          kCopySource}},
        {{"build: drive pulled at the folder copy", T, {Strike(FaultKind::kPull, kWrite10, {}, 230, 1)}, kCopySource}},
        // The INFO page and its verify.
        {{"INFO write refused", T, {Strike(FaultKind::kStatus, kVendor, kPageWrite, 2, 1)}, kWriteInfoBlock}},
        {{"INFO write in transport", T, {Strike(FaultKind::kTransport, kVendor, kPageWrite, 2, 1)}, kWriteInfoBlock}},
        {{"drive pulled at the INFO write", T, {Strike(FaultKind::kPull, kVendor, kPageWrite, 2, 1)}, kWriteInfoBlock}},
        {{"INFO verify refused", T, {PageRead(FaultKind::kStatus, 11)}, kReadInfoBlock}},
        {{"INFO verify flipped", T, {Flip(kVendor, kPageRead, 11, 100, 0x04)}, kVerifyInfoBlock}},
        {{"drive pulled at the INFO verify", T, {Strike(FaultKind::kPull, kVendor, kPageRead, 11, 1)},
          kReadInfoBlock}},
    };
}

// The same faults below the SG_IO call of the real-drive backend: a lost request comes back as
// the kernel's host error, a time-out as its time-out, a pulled drive as a vanished device,
// sense data through the request's sense buffer.
std::vector<Row> RealDriveRows() {
    const int T = WORK_TEST, P = WORK_PREFORMAT;
    const std::vector<StepFault> faults = {
        {"sg: wait ready: transport error", T, {Strike(FaultKind::kTransport, kTestUnitReady)}, kDeviceNotReady},
        {"sg: wait ready: time-out", T, {WithTransportError(Strike(FaultKind::kTransport, kTestUnitReady), ETIMEDOUT)},
         kDeviceNotReady},
        {"sg: never ready", T, {WithSense(Strike(FaultKind::kStatus, kTestUnitReady), kNotReady)}, kNoMedium},
        {"sg: drive pulled at the capacity", T, {Strike(FaultKind::kPull, kReadCapacity, {}, 1, 1)}, kReadDriveCapacity},
        {"sg: writes fail in transport", T, {Strike(FaultKind::kTransport, kWrite10, {}, 3)}, kFlashRead},
        {"sg: drive pulled at the folder copy", T, {Strike(FaultKind::kPull, kWrite10, {}, 230, 1)}, kCopySource},
        {"sg: preformat command in transport", P, {Strike(FaultKind::kTransport, kVendor, kPreformat, 1, 1)},
         kPreformatStatus, true},
    };
    std::vector<Row> rows;
    for (const StepFault& fault : faults) {
        Row row{fault};
        row.devices = Devices::kSg;
        rows.push_back(row);
    }
    return rows;
}

// A drive whose preformat failed fails the test phase too, with the preformat's error.
std::vector<Row> PreformatRows() {
    const int P = WORK_PREFORMAT;
    return {
        {{"preformat: every inquiry refused", P, {Strike(FaultKind::kStatus, kInquiry, {}, 1, 1)}, kGetDeviceType, true}},
        {{"preformat: info block refused", P, {PageRead(FaultKind::kStatus, 2)}, kReadVersionPage, true}},
        {{"preformat: flash device ID flipped", P, {Flip(kVendor, kPageRead, 2, 172, 0x01)}, kGetFlashParameter, true}},
        {{"preformat: pages: RD page refused", P, {PageRead(FaultKind::kStatus, 3)}, kReadOnlyPage, true}},
        {{"preformat: pages: flash ID refused", P, {Strike(FaultKind::kStatus, kVendor, kFlashId, 1)},
          kGetFlashInformation, true}},
        {{"preformat: INFO page refused", P, {PageRead(FaultKind::kStatus, 8)}, kReadInfoBlock, true}},
        {{"preformat: INFO page again, in transport", P, {PageRead(FaultKind::kTransport, 9)}, kReadInfoBlock, true}},
        {{"preformat: precheck: RD page refused", P, {PageRead(FaultKind::kStatus, 10)}, kReadOnlyPage, true}},
        {{"preformat: precheck: controller type flipped", P, {Flip(kVendor, kPageRead, 11, 454, 0x01)},
          kNotSupportedIc, true}},
        {{"preformat: precheck: flash details refused", P, {Strike(FaultKind::kStatus, kVendor, kFlashId, 2)},
          kGetFlashParameter, true}},
        {{"preformat: preformat command refused", P, {Strike(FaultKind::kStatus, kVendor, kPreformat, 1, 1)},
          kPreformatStatus, true}},
        {{"preformat: preformat command in transport", P, {Strike(FaultKind::kTransport, kVendor, kPreformat, 1, 1)},
          kPreformatStatus, true}},
        {{"preformat: drive pulled at the preformat command", P, {Strike(FaultKind::kPull, kVendor, kPreformat, 1, 1)},
          kUnlockVolume, true}},
        {{"preformat: state after the format refused", P, {Strike(FaultKind::kStatus, kVendor, kDirectOp, 3)},
          kPreformatStatus, true}},
        {{"preformat: state after the format flipped", P, {Flip(kVendor, kDirectOp, 3, 1, 0x01)}, kPreformatStatus,
          true}},
        {{"preformat: never ready after the format", P,
          {WithSense(Strike(FaultKind::kStatus, kTestUnitReady, {}, 2), kNotReady)}, kDeviceNotReady, true}},
        {{"preformat: new RD page refused", P, {PageRead(FaultKind::kStatus, 14)}, kReadOnlyPage, true}},
        {{"preformat: new RD page flipped", P, {Flip(kVendor, kPageRead, 14, 0, 0x01)}, kReadOnlyPage, true}},
        {{"preformat: new info block refused", P, {PageRead(FaultKind::kTransport, 15)}, kReadVersionPage, true}},
        {{"preformat: new capacity flipped", P, {Flip(kVendor, kPageRead, 16, 22, 0x02)}, kReadOnlyPage, true}},
        {{"preformat: drive pulled after the format", P, {Strike(FaultKind::kPull, kVendor, kPageRead, 14, 1)},
          kReadOnlyPage, true}},
    };
}

// The flash check compares what the parameter file asks for.
std::vector<Row> FlashCheckRows() {
    const int T = WORK_TEST;
    return {
        {{"flash check: flash size flipped", T, {Flip(kVendor, kPageRead, 9, 172, 0x06)}, kFlashSize},
         {{"Configuration", "Flash", "1024"}}},
        {{"flash check: chip enables flipped", T, {Flip(kVendor, kDirectOp, 1, 7, 0x02)}, kFlashCount},
         {{"Configuration", "Flash Pieces", "1"}}},
    };
}

// The late-bad-block step sends no command and finds no late bad block on any
// drive, so no fault can strike inside it; with the step on, the fault just before it still fails
// the drive with its own error rather than passing or reporting "Lately bad block".
std::vector<Row> LateBadBlockRows() {
    const std::vector<Setting> on{{"Misc", "Check Late Bad Block", "1"}};
    return {
        {{"late bad block on: INFO verify refused", WORK_TEST, {PageRead(FaultKind::kStatus, 11)}, kReadInfoBlock}, on},
        {{"late bad block on: drive pulled at the INFO verify", WORK_TEST,
          {Strike(FaultKind::kPull, kVendor, kPageRead, 11, 1)}, kReadInfoBlock},
         on},
    };
}

// The preformat's flash test, on a drive of the flash the test is for (the other drives' flash
// needs none).
std::vector<Row> FlashTestRows() {
    const int P = WORK_PREFORMAT;
    auto toshiba = [](emu::Drive& d) { d.adjust([](emu::DriveState& s) { s.flashId[0] = 0x98; }); };
    const std::vector<Setting> on{{"NAND Test", "MLC Test Enable", "1"}};
    return {
        {{"flash test: test mode refused", P, {Strike(FaultKind::kStatus, kVendor, kNandTest, 1, 1)},
          kTooManyBadBlocks, true, toshiba},
         on},
        {{"flash test: drive pulled in the block tests", P, {Strike(FaultKind::kPull, kVendor, kNandTest, 4, 1)},
          kTooManyBadBlocks, true, toshiba},
         on},
    };
}

// The lock test, phases 19 and 20; a drive's test-phase result is shown by its unlock job.
std::vector<Row> LockTestRows() {
    const std::vector<Setting> on{{"TestItemOption", "Do HW Lock test", "1"}};
    return {
        {{"lock: write protect state refused", WORK_LOCK_TEST, {Strike(FaultKind::kStatus, kModeSense, {}, 1, 1)},
          kTestLockError},
         on},
        {{"lock: drive pulled at the write protect state", WORK_LOCK_TEST,
          {Strike(FaultKind::kPull, kModeSense, {}, 1, 1)}, kTestLockError},
         on},
        {{"lock: write protect bit lost", WORK_LOCK_TEST, {Flip(kModeSense, {}, 1, 3, 0x80)}, kTestLockError}, on},
        {{"unlock: write protect state in transport", WORK_UNLOCK_TEST,
          {Strike(FaultKind::kTransport, kModeSense, {}, 1, 1)}, kTestLockError},
         on},
        {{"unlock: write protect bit stuck", WORK_UNLOCK_TEST, {Flip(kModeSense, {}, 1, 3, 0x80)}, kTestLockError}, on},
        {{"unlock: drive pulled at the write protect state", WORK_UNLOCK_TEST,
          {Strike(FaultKind::kPull, kModeSense, {}, 1, 1)}, kTestLockError},
         on},
        {{"lock run: flipped bit in the read/write test", WORK_TEST, {Strike(FaultKind::kFlipBits, kRead10)},
          kFlashVerify},
         on},
        {{"lock run: preformat command refused", WORK_PREFORMAT, {Strike(FaultKind::kStatus, kVendor, kPreformat, 1, 1)},
          kPreformatStatus, true},
         on},
    };
}

// The other layouts, built in one Start without a preformat (the drive takes its new layout at
// its next plug). The read/write test writes WRITE(10) #1-#128 as in mode 3; the build then
// writes, in 128-sector pieces: the floppy image at #268-#283 (after the private volume), the
// CD-ROM image from #129, mode 8's public image from #260 (after the private volume), and the
// mode-14 pair's CD-ROM image at #129-#144 and hard-disk image at #145-#160. The device layer
// sends a refused sector write again, so those faults strike every write from the nth on. The
// factory-new drives report mode 0xFF in their information block and INFO page; one whose two
// mode bytes read 8 has one LUN as they have, but neither the floppy nor the image-pair layout is
// built over it without a preformat.
std::vector<Row> LayoutRows() {
    const int T = WORK_TEST;
    const std::vector<Setting> noPreformat{{"TestItemOption", "Do Preformat Test", "0"}};
    constexpr int kTwoLetters = kMatrixDrives / 2;
    const emu::Fault blockModeEight = Flip(kVendor, kPageRead, 7, proto::info::kDeviceMode, 0xFF ^ 8);
    const emu::Fault pageModeEight = Flip(kVendor, kPageRead, 5, proto::info::kMode, 0xFF ^ 8);
    return {
        {{"floppy image: writes refused", T, {Strike(FaultKind::kStatus, kWrite10, {}, 268)}, kWriteImage},
         noPreformat, UseFloppyImage, kTwoLetters},
        {{"floppy image: drive pulled", T, {Strike(FaultKind::kPull, kWrite10, {}, 270, 1)}, kWriteImage},
         noPreformat, UseFloppyImage, kTwoLetters},
        {{"floppy image: drive in mode 8", T, {blockModeEight, pageModeEight}, kNeedsPreformatFirst},
         noPreformat, UseFloppyImage, kTwoLetters},
        {{"CD-ROM image: writes refused", T, {Strike(FaultKind::kStatus, kWrite10, {}, 129)}, kWriteImage},
         noPreformat, UseCdromImage, kTwoLetters},
        {{"CD-ROM image: write in transport", T, {Strike(FaultKind::kTransport, kWrite10, {}, 135, 1)}, kWriteImage},
         noPreformat, UseCdromImage, kTwoLetters},
        {{"secure layout: public image writes refused", T, {Strike(FaultKind::kStatus, kWrite10, {}, 262)},
          kWriteAreaImage},
         noPreformat, UseSecureArea},
        {{"image pair: CD-ROM image writes refused", T, {Strike(FaultKind::kStatus, kWrite10, {}, 129)},
          kWriteCdromImage},
         noPreformat, UseImagePair, kTwoLetters},
        {{"image pair: hard-disk image writes refused", T, {Strike(FaultKind::kStatus, kWrite10, {}, 145)},
          kWriteHddImage},
         noPreformat, UseImagePair, kTwoLetters},
        {{"image pair: drive in mode 8", T, {blockModeEight, pageModeEight}, kNeedsPreformatFirst},
         noPreformat, UseImagePair, kTwoLetters},
    };
}

// The timing, the password clear and the serial number of the information write, inside a whole
// run.
std::vector<Row> InformationRows() {
    const int T = WORK_TEST;
    auto passwordLeft = [](emu::Drive& d) {
        d.adjust([](emu::DriveState& s) {
            s.passwordState = proto::kPasswordClosed;
            s.password = "left";
        });
    };
    // An RD page that asks for four decimal digits, which counters above 9999 do not fit.
    auto decimalSerial = [](emu::Drive& d) {
        d.adjust([](emu::DriveState& s) {
            emu::Page& rd = s.pages["RD"];
            rd[13] = 0xFD;
            rd[15] = 0x00;
        });
    };
    return {
        // The flash ID the drive reports at the test's start is the one the timing is looked up
        // for: a maker or device byte read wrong finds no timing.
        {{"info timing: flash maker read wrong", T, {Flip(kVendor, kFlashId, 1, 0, 0x01)}, kNoFlashTiming}},
        {{"info timing: flash device byte read wrong", T, {Flip(kVendor, kFlashId, 1, 1, 0x01)}, kNoFlashTiming}},
        {{"check reset: password still set after the clear", T, {Flip(kDiskStatus, {}, 4, 0, 0x01)}, kClearPassword,
          false, passwordLeft}},
        {{"serial number: counter beyond four decimal digits", T, {}, kSerialNumberRange, false, decimalSerial},
         {{"Customize Info", "Start Serial Number", "20000"}, {"Customize Info", "End Serial Number", "30000"}}},
    };
}

// Drives that one Start built in a layout without a preformat are built again by the next
// program run, which finds them in that layout, with the row's faults on the faulty drive.
void ExpectTheRebuildFailsTheFaultyDriveAlone(int drives, const std::vector<Setting>& layout, const StepFault& row,
                                              void (*makeLayout)(const fs::path&) = nullptr) {
    txktest::TempFolder kept, first, second;
    for (const fs::path& folder : {first.path(), second.path()}) {
        CopySamples(folder);
        if (makeLayout) makeLayout(folder);
        for (const Setting& s : layout) SetKey(folder, "production.ini", s.section, s.key, s.value);
        SetKey(folder, "production.ini", "TestItemOption", "Do Preformat Test", "0");
    }
    {
        StartRun build(first.path(), drives, kept.path());
        const StartOutcome built = build.start("production.ini");
        ASSERT_EQ(built.stop, "");
        ASSERT_EQ(built.phases.size(), 1u);
        for (int slot = 0; slot < drives; ++slot) ASSERT_EQ(built.phases[0].result[slot].back, kGreen) << slot;
    }
    // The die-boundary regions of the sector test are flash sectors, which a LUN that does not
    // start at flash sector 0 cannot address: the rebuild runs without it.
    SetKey(second.path(), "production.ini", "Configuration", "TestReadWrite", "0");
    StartRun run(second.path(), drives, kept.path());
    ExpectOnlyTheFaultyDriveFails(run, "production.ini", row);
}

// DevCheckReset configures the first-area size only on a drive already in a mode of two areas:
// eight drives (two letters each) in mode 7.
TEST(ProductionFaultMatrix, ConfiguringTheSizeOfADriveInModeSevenFailsTheFaultyDriveAlone) {
    const std::vector<Setting> modeSeven = {
        {"Extra", "Mode", "7"},
        {"Configuration", "Partition Boundary MB", "64"},
        {"Configuration", "Hidden Size KB", "0"},
        {"Configuration", "Hidden Source", ""},
        {"Configuration", "File System 2", "2"},
        {"Misc", "Privacy Volume Label", "PRIVATE"},
        {"Misc", "Privacy Folder", ".\\content"},
    };
    // The disk status read, the password state read, then the size (sent twice).
    ExpectTheRebuildFailsTheFaultyDriveAlone(kMatrixDrives / 2, modeSeven,
                                             {"check reset: configure size refused", WORK_TEST,
                                              {Strike(FaultKind::kStatus, kDiskStatus, {}, 3, 2)}, kConfigureSize});
}

// A drive already in mode 8 gets its private volume behind the drive password, which is set for
// the build and cleared after it.
TEST(ProductionFaultMatrix, TheSecureAreaOfADriveInModeEightFailsTheFaultyDriveAlone) {
    for (const StepFault& row : {
             StepFault{"secure area: password refused", WORK_TEST, {Strike(FaultKind::kStatus, kSetPassword)},
                       kSecurePassword},
             StepFault{"secure area: password not cleared after the build", WORK_TEST,
                       {Strike(FaultKind::kStatus, kSetPassword, {}, 2)}, kClearPassword},
         })
        ExpectTheRebuildFailsTheFaultyDriveAlone(kMatrixDrives, {}, row, UseSecureArea);
}

// A source folder named relative to the working folder whose full path is longer than the copy
// takes is a fault of the parameter file that every drive meets: each fails with the copy's
// error (none may end red without a code, or green without its files).
TEST(ProductionFaultMatrix, AFolderPathTooLongFailsEveryDriveWithTheCopysError) {
    constexpr int kDrives = 4;
    txktest::TempFolder folder;
    CopySamples(folder.path());
    const std::string part1(150, 'x'), part2(150, 'y');
    fs::create_directories(folder.path() / "content" / part1 / part2);
    SetKey(folder.path(), "production.ini", "Misc", "Source Folder", "content\\" + part1 + "\\" + part2);
    SetKey(folder.path(), "production.ini", "TestItemOption", "Do Preformat Test", "0");
    StartRun run(folder.path(), kDrives);
    const StartOutcome outcome = run.start("production.ini");
    ASSERT_EQ(outcome.stop, "");
    ASSERT_EQ(outcome.phases.size(), 1u);
    for (int slot = 0; slot < kDrives; ++slot) {
        const Shown& shown = outcome.phases[0].result[slot];
        EXPECT_EQ(shown.back, kRed) << "slot " << slot << ": " << shown.boxText;
        EXPECT_EQ(SlotTable.Slots[slot].ErrCode, kCopySource) << "slot " << slot << ": " << shown.boxText;
    }
}

void PrintTo(const Row& row, std::ostream* out) { *out << '"' << row.fault.step << '"'; }

class ProductionFaultMatrix : public testing::TestWithParam<Row> {};

TEST_P(ProductionFaultMatrix, TheFaultyDriveAloneFailsWithItsStepsError) {
    const Row& row = GetParam();
    txktest::TempFolder folder;
    CopySamples(folder.path());
    if (row.layout) row.layout(folder.path());
    for (const Setting& s : row.settings) SetKey(folder.path(), "production.ini", s.section, s.key, s.value);
    StartRun run(folder.path(), row.drives, {}, row.devices);
    ExpectOnlyTheFaultyDriveFails(run, "production.ini", row.fault);
}

std::string RowName(const testing::TestParamInfo<Row>& info) { return TestNameOf(info.param.fault.step); }

INSTANTIATE_TEST_SUITE_P(Sample, ProductionFaultMatrix, testing::ValuesIn(SampleRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Preformat, ProductionFaultMatrix, testing::ValuesIn(PreformatRows()), RowName);
INSTANTIATE_TEST_SUITE_P(FlashCheck, ProductionFaultMatrix, testing::ValuesIn(FlashCheckRows()), RowName);
INSTANTIATE_TEST_SUITE_P(FlashTest, ProductionFaultMatrix, testing::ValuesIn(FlashTestRows()), RowName);
INSTANTIATE_TEST_SUITE_P(LateBadBlock, ProductionFaultMatrix, testing::ValuesIn(LateBadBlockRows()), RowName);
INSTANTIATE_TEST_SUITE_P(LockTest, ProductionFaultMatrix, testing::ValuesIn(LockTestRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Layout, ProductionFaultMatrix, testing::ValuesIn(LayoutRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Information, ProductionFaultMatrix, testing::ValuesIn(InformationRows()), RowName);
INSTANTIATE_TEST_SUITE_P(RealDrive, ProductionFaultMatrix, testing::ValuesIn(RealDriveRows()), RowName);

}  // namespace
