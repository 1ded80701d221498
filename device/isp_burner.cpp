/*
 * Burns one slot's controller in two downloads: first the burner program with its ID-block page,
 * then the firmware carrying three bytes taken from the device's own information page. RunDoISP
 * drives the sequence and leaves its outcome in the slot's IspResult. ISPSwitchMode reads that
 * outcome before it starts the firmware, so it belongs after RunDoISP.
 */
#include "device/isp_burner.h"

#include <cstring>
#include <memory>
#include <new>

#include "device/info_pages.h"
#include "device/command_send.h"
#include "device/isp_commands.h"
#include "device/isp_images.h"
#include "platform/sys/debug.h"
#include "records/slot_data.h"

namespace {

constexpr uint32_t kFirmwareInfoAt = proto::info::kFirmwareMajor;  // bytes 148-150
constexpr uint32_t kConfigFirmwareInfoAt = 507;                    // where the firmware takes them

}  // namespace

int CIspBurner::JumpISPMode() {
    if (Slot == nullptr) return 1;
    DriveLetter = Slot->DriveLetters[0];
    if (NT_JmpISP(DriveLetter) != 0) {
        plat::debugOut("JumpISPMode: Fail\r\n");
        return 15;
    }
    plat::debugOut("JumpISPMode: OK\r\n");
    return 0;
}

int CIspBurner::RunDoISP() {
    if (Slot == nullptr) return 1;
    // Cleared before the burn, since a failure left from an earlier one would make ISPSwitchMode
    // refuse after a good burn.
    Slot->IspResult = 0;
    DriveLetter = Slot->DriveLetters[0];
    const int result = DoISP();
    if (result != 0) Slot->IspResult = result;
    return result;
}

int CIspBurner::ISPSwitchMode() {
    if (Slot == nullptr) return 2;
    if (Slot->IspResult != 0) return 1;
    DriveLetter = Slot->DriveLetters[0];
    if (NT_SwitchMode(DriveLetter, proto::isp::kModeRunFirmware) != 0) {
        plat::debugOut("ISPSwitchMode: Fail\r\n");
        return 15;
    }
    return 0;
}

int CIspBurner::DoISP() {
    plat::debugOut("--- DoISP ---");
    // The burner has to be running before the next two steps: the erase and the firmware download
    // are both carried out by it.
    if (SendBinaryCode(DriveLetter, 1) != 0) return 16;
    if (EraseAll) {
        plat::debugOut("Burner Erase All");
        if (BurnerEraseAll(DriveLetter) != 0) return 18;
    }
    if (SendBinaryCode(DriveLetter, 0) != 0) return 17;
    return 0;
}

int CIspBurner::SendBinaryCode(uint8_t letter, int burner) {
    plat::debugOut("--- SendBinaryCode ---");
    if (!HasImageMark(BurnerImageBuffer.data()) || BurnerImageSize == 0) return 1;
    // Tested in the burner stage too, so that a missing firmware image ends the burn before any
    // command is sent.
    if (!HasImageMark(FirmwareImageBuffer.data()) || FirmwareImageSize == 0) return 2;
    if (burner) {
        int result = ISPProgramBurner(letter, BurnerImageSize, BurnerImageBuffer.data());
        return result == 0 ? WriteIDBlockPage(letter) : result;
    }
    uint8_t info[proto::kPageReadLength] = {};
    const char noName[8] = {};
    if (NT_ReadInfoBlock_All(kSelectLetter, letter, noName, info) != 0) return 3;
    if (FirmwareImageSize > kFirmwareImageBufferSize) return 5;
    // The three bytes differ per device while the loaded image is shared by all slots, so they go
    // into a private copy. Its zero fill also pads the last sector: a 1300-byte image is sent as
    // 1536 bytes.
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[kFirmwareImageBufferSize]());
    if (!work) return 6;
    std::memcpy(work.get(), FirmwareImageBuffer.data(), FirmwareImageSize);
    // Bytes 507 to 509 lie in the 512-byte configuration sector, outside the code that ISPProgram
    // reads back and compares.
    std::memcpy(work.get() + kConfigFirmwareInfoAt, info + kFirmwareInfoAt, 3);
    return ISPProgram(letter, FirmwareImageSize, work.get());
}
