// The two device-state checks of the sequencer: the write-protect switch that the operator flips
// in the lock test, and the password state machine of the drive's secure area.
#include <algorithm>
#include <cstring>
#include <string>

#include "records/globals.h"
#include "device/protocol.h"
#include "device/standard_commands.h"
#include "device/vendor_commands.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/settings.h"

namespace {

constexpr uint32_t kModeSenseBufferLength = 52;
constexpr int kStatusTries = 20;
constexpr uint32_t kStatusRetryPauseMs = 20;
constexpr int kPasswordRounds = 20;
constexpr uint32_t kPasswordSettleMs = 1000;
constexpr uint32_t kPasswordRetryPauseMs = 75;
constexpr uint32_t kOperationRetryPauseMs = 200;
constexpr const char* kStatusFailedLine = "2810: Get disk status failed\r\n";

using Status = uint8_t[kDiskStatusLength];

// The password with which this installation sets and clears drives. Never logged or shown.
std::string devicePassword() {
    std::string password = plat::setting("DevicePassword", "mhvt");
    password.resize(std::min<size_t>(password.size(), proto::kPasswordMaxLength));
    return password;
}

void refill(Status status) { std::memset(status, 0xFF, kDiskStatusLength); }

// Up to 20 reads of the state, 20 ms apart; 0xFF when none answered.
uint8_t readPasswordState(uint8_t letter, Status status) {
    refill(status);
    for (int tries = 0; tries < kStatusTries; ++tries) {
        if (NT_GetDiskStatus(letter, proto::kDiskStatusRead, 0, status) == 0) break;
        plat::sleepMs(kStatusRetryPauseMs);
        refill(status);
        plat::debugOut("%s", kStatusFailedLine);
    }
    return status[0];
}

// Rounds of password changes until the state shows target and the drive is no longer busy.
// The record carries the device password at recordOffset.
void changePassword(uint8_t letter, uint32_t recordOffset, uint8_t target, const char* failureLine,
                    Status status) {
    const std::string password = devicePassword();
    uint8_t record[kPasswordRecordLength];
    for (int round = 0; round < kPasswordRounds; ++round) {
        std::memset(record, 0, sizeof record);
        std::memcpy(record + recordOffset, password.data(), password.size());
        if (NT_SetPassword(letter, proto::kPasswordOperationChange, 1, record) != 0) {
            plat::debugOut("%s", failureLine);
            plat::sleepMs(kPasswordRetryPauseMs);
            refill(status);
        } else {
            plat::sleepMs(kPasswordSettleMs);
            if (NT_GetDiskStatus(letter, proto::kDiskStatusRead, 0, status) != 0) {
                plat::debugOut("%s", kStatusFailedLine);
                refill(status);
            }
        }
        if (status[0] == target && status[1] != proto::kDiskBusy) break;
    }
    std::memset(record, 0, sizeof record);
}

// A disk-status operation sent once more after 200 ms when it fails: 0, or 3, 4, 5 as the
// clearing and configuring operations answer.
int statusOperation(uint8_t letter, uint8_t operation, uint32_t value, Status status) {
    if (NT_GetDiskStatus(letter, operation, value, status) != 0) {
        plat::sleepMs(kOperationRetryPauseMs);
        refill(status);
        if (NT_GetDiskStatus(letter, operation, value, status) != 0) return 3;
    }
    if (status[0] != proto::kPasswordNone) return 4;
    if (status[1] == proto::kDiskBusy) return 5;
    plat::sleepMs(kPasswordSettleMs);
    return 0;
}

}  // namespace

int CSequencerSlot::LockTest(uint8_t expectLocked) {
    if (!Slot || !Writer || ParameterData.DoHWLockTest == 0) return 1;
    Slot->TestItem = TEST_ITEM_LOCK_TEST;
    DriveLetter = Slot->DriveLetters[0];
    uint8_t answer[kModeSenseBufferLength] = {};
    // A drive whose switch cannot be read fails the lock test like one whose switch is wrong, with
    // an error that has a report code of its own.
    if (NT_ModeSense(DriveLetter, answer) != 0) return FailWith(4050, 1);
    const bool writeProtected = (answer[3] & proto::kWriteProtectBit) != 0;
    if (expectLocked == 1) return writeProtected ? 0 : FailWith(4050, 2);
    return writeProtected ? FailWith(4050, 3) : 0;
}

int COnStart_A::DevPasswordControl(uint8_t letter, uint8_t operation, uint32_t value) {
    Status status;
    const uint8_t state = readPasswordState(letter, status);
    if (state != proto::kPasswordNone && state != proto::kPasswordClosed && state != proto::kPasswordOpen)
        return 1;
    switch (operation) {
    case 0:
        if (state == proto::kPasswordNone) return 0;
        changePassword(letter, proto::kPasswordCurrentOffset, proto::kPasswordNone,
                       "2800: Using default PW, Clear password failed\r\n", status);
        return status[0] == proto::kPasswordNone ? 0 : 1;
    case 1:
        if (state != proto::kPasswordNone) return 1;
        changePassword(letter, proto::kPasswordNewOffset, proto::kPasswordOpen,
                       "2800: No PW,Set password failed\r\n", status);
        return status[0] == proto::kPasswordOpen ? 0 : 2;
    case 2:
        if (state == proto::kPasswordNone) return 0;
        if (state == proto::kPasswordOpen) return 1;
        return statusOperation(letter, proto::kDiskStatusClearUnopened, 0, status);
    case 3:
        return 3;
    case 4:
        if (state == proto::kPasswordOpen) return 1;
        return statusOperation(letter, proto::kDiskStatusConfigureSize, value, status);
    default:
        return 255;
    }
}
