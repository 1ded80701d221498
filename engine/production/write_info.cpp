// The INFO page a production run writes: built anew from the template, with the flash timing,
// the customer data, the serial number and the layout markers, then written and read back.
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "records/maker_identity.h"
#include "records/globals.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "engine/sequencer/customer_info.h"
#include "engine/sequencer/on_start_a.h"
#include "engine/serial_number/serial_number.h"
#include "platform/sys/debug.h"

namespace {

constexpr uint32_t kPageBufferLength = 1056;

// Bits of the mask of DevDoWriteInfo; DoMPTest passes 15, which runs all four steps.
constexpr uint8_t kStepTiming = 1 << 0;
constexpr uint8_t kStepCustomerData = 1 << 1;
constexpr uint8_t kStepSerialNumber = 1 << 2;
constexpr uint8_t kStepLayout = 1 << 3;

constexpr uint16_t kMakerProductId = 0x3200;

// Writes in sequence and moves p along without knowing the buffer's end, so the caller must
// provide enough room.
struct Cursor {
    uint8_t* p;
    void bytes(std::initializer_list<uint8_t> values) {
        for (uint8_t v : values) *p++ = v;
    }
    void fill(uint8_t value, size_t count) {
        std::memset(p, value, count);
        p += count;
    }
};

// Descriptors of the maker's identity: device, language, empty manufacturer and product texts
// and two serial numbers, which the later steps overwrite.
void fillTemplate(uint8_t* page) {
    // The template fills bytes 0 to 147: device descriptor at 0, language at 18, manufacturer at
    // 44, product at 70, and the serial numbers at 96 and 122.
    Cursor c{page};
    // IDs are stored low byte first, so product 0x3200 becomes 00 32.
    c.bytes({0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, static_cast<uint8_t>(MakerUsbVendorId),
             static_cast<uint8_t>(MakerUsbVendorId >> 8), static_cast<uint8_t>(kMakerProductId),
             static_cast<uint8_t>(kMakerProductId >> 8), 0x00, 0x01, 0x01, 0x02, 0x03, 0x01});
    c.bytes({0x04, 0x03, 0x09, 0x04});
    c.fill(0, 22);
    c.bytes({0x04, 0x03});
    c.fill(' ', 7);
    c.fill(0, 1);
    c.fill(' ', 16);
    c.bytes({0x04, 0x03});
    c.fill(' ', 24);
    for (int copy = 0; copy < 2; ++copy) {
        // 0x1A is 26: two header bytes and twelve characters of two bytes each.
        c.bytes({0x1A, 0x03});
        for (char ch : std::string_view("08141C040089")) c.bytes({static_cast<uint8_t>(ch), 0});
    }
}

}  // namespace

int COnStart_A::DevDoWriteInfo(uint8_t letter, plat::RecursiveLock* serialLock, const std::string& path, uint8_t mask) {
    using namespace proto::info;
    plat::debugOut("COnStart_A::DevDoWriteInfo");
    // Refused without FailWith, so this path sets no error code here. A QC run must not change the
    // page.
    if (!serialLock || QcFlag) return 1;
    uint8_t page[kPageBufferLength] = {};
    fillTemplate(page);
    page[kMode] = TargetMode;
    // Bytes 141 to 143 lie inside the template's second serial number, so they must be set after
    // fillTemplate.
    page[141] = BuildInfo.VersionPatch;
    page[142] = 4;
    page[143] = 1;
    page[193] = page[194] = 0xFF;
    if (Slot->FlashLevel == 1 || Slot->FlashLevel == 3) {
        page[190] = 'M';
        plat::debugOut("Leve==1 or 3");
    }
    std::memcpy(page + kSignature, proto::kSignature, proto::kSignatureLength);
    page[202] = 0;
    page[203] = 7;
    const uint8_t flashKind = Slot->InfoPage[kFlashParam] >> 4;
    if (flashKind == 2 || flashKind == 3) page[285] = 0xA5;

    if (mask & kStepTiming) {
        if (UpdateInfoTiming(page, letter, path, ReportFiles.SerialNumberFile) != 0) return 1;
        // Clears the 0xA5 set above, so that value reaches the drive only when the mask leaves out
        // the timing step.
        page[285] = 0;
    }
    if ((mask & kStepCustomerData) &&
        FillCustomerInfo(ParameterData.SequencerType, Slot->IcId, TargetMode, page, &ParameterData.CustomerInfo) != 0)
        return FailWith(3131, 2);
    // The serial number step receives the slot's error code by address, so only the step number is
    // returned here.
    if ((mask & kStepSerialNumber) &&
        ChangeInfoBlkSerialNumber(1, page, serialLock, path, ReportFiles.SerialNumberFile,
                                  Slot->RdPage, SerialForm, &Slot->ErrCode) != 0)
        return 3;
    if ((mask & kStepLayout) && CheckConfigureSize(page) != 0) return 4;

    // 255 means that no sensor value is set; bytes 278 and 279 then keep what the steps before
    // left there.
    if (FingerPrintSensor != 255) {
        page[278] = 0xFD;
        page[279] = static_cast<uint8_t>(FingerPrintSensor);
    }
    page[195] = SparklingLed;
    page[303] = IdleOnLed;
    if (DeviceFC2 == 1 && Slot->FirmwareInfo[0] == 1 && Slot->FirmwareInfo[1] <= 2) {
        page[293] = 'R';
        page[294] = 0;
    }
    if (Slot->ForceInfoByte299) page[299] = 0xA0;

    // Checked last, after every step that could have overwritten the signature, so that a page
    // without it is never written.
    if (!HasPageSignature(page)) return FailWith(3036, 5);
    if (NT_WriteInfoBlock(letter, page) != 0) return FailWith(3036, 6);
    // Cleared first so that a page with its serial switch off does not leave an earlier serial in
    // the slot. The text is set before the read-back, so it is also there when the verification
    // fails.
    Slot->SerialText.clear();
    if (page[kSerialSwitch] != 0) {
        char serial[kSerialTextSize];
        DecodeSerialText(page, serial, sizeof serial);
        Slot->SerialText = serial;
    }

    uint8_t sense[512];
    NT_RequestSense(letter, sense);
    // A separate zeroed buffer, so the comparison sees what the drive returned and not the page
    // just built.
    uint8_t back[kPageBufferLength] = {};
    if (NT_ReadInfoBlock(letter, proto::kPageInfo, back) != 0) return FailWith(3034, 7);
    // Only the first kInfoBlockLength bytes are compared, not the whole page buffer.
    return std::memcmp(back, page, kInfoBlockLength) == 0 ? 0 : FailWith(3037, 8);
}
