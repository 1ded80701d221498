/*
 * Builds a 1024-byte block in memory, writes it in one go and proves it by reading it back. The
 * mask decides which steps edit the default page before the signature check. The hidden area's
 * copy is written from the finished block before the block itself goes out, so later edits to the
 * block would make the two differ. Each failure ends the sequence at once, and a failed read-back
 * leaves the new block on the drive.
 */
#include "engine/domain/info_write.h"

#include <cstring>

#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "engine/domain/default_info_page.h"
#include "engine/domain/info_timing.h"
#include "engine/domain/on_start.h"
#include "engine/domain/step_failure.h"
#include "engine/sequencer/customer_info.h"
#include "engine/serial_number/serial_number.h"
#include "platform/sys/debug.h"
#include "records/globals.h"
#include "records/maker_identity.h"

namespace {

// Leaves room for a page longer than the 512 bytes compared: a 528-byte read placed at offset 512
// ends at 1040.
constexpr uint32_t kReadBackLength = 1056;
// Ends right behind DeviceFlags (130 + 2), so the device's own words from offset 398 on and its
// TotalSectors and UnitSectors stay out of the comparison.
constexpr uint32_t kRecordInForceLength = 132;  // what the device takes over of the record written

// Swaps the copy inside the block, not the caller's record, which stays in host order. The default
// page goes in first because the single bytes below overwrite parts of it.
void startBlock(uint8_t* block, const TMatTable& record, uint8_t mode) {
    std::memcpy(block, DefaultDomainInfoPage.data(), DefaultDomainInfoPage.size());
    block[proto::info::kMode] = mode;
    block[143] = 1;
    block[142] = 4;
    block[141] = BuildInfo.VersionPatch;
    std::memcpy(block + proto::kPageWriteLength, &record, sizeof record);
    SwapConfigRecord(block + proto::kPageWriteLength);
}

// The serial number as the page's descriptor gives it: as many characters as byte 96 says.
std::string serialOf(const uint8_t* block) {
    if (block[proto::info::kSerialSwitch] == 0) return {};
    char serial[kSerialTextSize];
    DecodeSerialText(block, serial, sizeof serial);
    return serial;
}

// The "IF2F" read must follow the "INFO" read, since it fills the second half of the same buffer.
// "IF2R" is then compared with the block's second half, both in device byte order.
int readBack(TSlotData& slot, uint8_t letter, const uint8_t* block) {
    uint8_t back[kReadBackLength] = {};
    if (NT_ReadInfoBlock(letter, proto::kPageInfo, back) != 0) return FailStep(slot, 3034, 7);
    if (NT_ReadInfoBlock(letter, proto::kPageIf2f, back + proto::kPageWriteLength) != 0) return FailStep(slot, 3034, 8);
    if (std::memcmp(back, block, proto::kPagePairWriteLength) != 0) return FailStep(slot, 3037, 9);
    uint8_t inForce[kInfoPageLength];
    if (NT_ReadInfoBlock(letter, proto::kPageIf2r, inForce) != 0) return FailStep(slot, 3034, 10);
    if (std::memcmp(inForce, block + proto::kPageWriteLength, kRecordInForceLength) != 0) return FailStep(slot, 3037, 11);
    return 0;
}

}  // namespace

int DevDoWriteInfo(TSlotData& slot, uint8_t letter, const TMatTable& record, uint8_t mode,
                   plat::RecursiveLock* serialLock, uint8_t serialForm, uint32_t mask,
                   const HiddenHeaderWrite& writeHiddenHeader) {
    plat::debugOut("COnStart::DevDoWriteInfo");
    uint8_t block[proto::kPagePairWriteLength] = {};
    startBlock(block, record, mode);

    // A failing timing step has already dealt with its error code, so the result is returned
    // without FailStep. The serial-number step likewise gets slot.ErrCode to fill in itself.
    if ((mask & kInfoTiming) && UpdateInfoTiming(slot, block, letter, ParameterData.ParameterFilePath) != 0) return 1;
    if ((mask & kInfoCustomerData) &&
        FillCustomerInfo(ParameterData.SequencerType, slot.IcId, mode, block, &ParameterData.CustomerInfo) != 0)
        return FailStep(slot, 3131, 2);
    if ((mask & kInfoSerialNumber) &&
        ChangeInfoBlkSerialNumber(2, block, serialLock, ParameterData.ParameterFilePath, ReportFiles.SerialNumberFile,
                                  slot.RdPage, serialForm, &slot.ErrCode) != 0)
        return 3;
    // The build's customers whose builds check no firmware release also take the layout markers.
    if ((mask & kInfoLayoutMarkers) && FirmwareChecksOff(BuildInfo.CustomerCode)) {
        block[274] = 0x7D;
        block[300] = 1;
    }
    // Checked ahead of both writes, so a page without the signature never reaches the drive.
    if (!HasPageSignature(block)) return FailStep(slot, 3036, 4);
    if ((mask & kInfoSerialNumber) && (!writeHiddenHeader || writeHiddenHeader(letter, block) != 0)) return FailStep(slot, 3037, 5);
    if (NT_WriteInfoBlock2(letter, block) != 0) return FailStep(slot, 3036, 6);
    // Set once the write succeeds, so it holds the new serial even if the read-back then fails.
    slot.SerialText = serialOf(block);

    uint8_t sense[512];
    // The sense result is not evaluated; the read-back decides whether the write took.
    NT_RequestSense(letter, sense);
    return readBack(slot, letter, block);
}

// Supplies the slot, layout mode and serial form from this object. The callback captures this but
// is only used during the call, and gives the header writer a scratch block of its own.
int COnStart::DevDoWriteInfo(uint8_t letter, TMatTable record, plat::RecursiveLock* serialLock, const std::string&,
                             uint32_t mask) {
    return ::DevDoWriteInfo(*Slot, letter, record, Layout.Mode, serialLock, SerialForm, mask,
                            [this](uint8_t drive, const uint8_t* block) {
                                uint8_t work[proto::kPagePairWriteLength];
                                return HiddenArea.DevWriteHiddenSecurityHeader(drive, block, work);
                            });
}
