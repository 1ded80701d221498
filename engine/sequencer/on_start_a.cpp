/*
 * Runs one slot's test from the settings check to the report line. OnStart wraps RunTest in debug
 * lines; RunTest checks the object and its settings, then runs the steps in a fixed order, where
 * the first non-zero result skips the steps after it. The slot record carries the outcome: RunTest
 * builds its return value from TestItem, and ReportError builds the report file's line from
 * ErrCode.
 */
#include "engine/sequencer/on_start_a.h"

#include <cstdio>

#include "output/text_file_writer.h"
#include "records/globals.h"
#include "engine/preformat/preformat.h"
#include "engine/sequencer/report_codes.h"
#include "platform/sys/debug.h"
#include "resources/string_table.h"

COnStart_A::COnStart_A(uint8_t slot, uint8_t qcFlag) {
    // Must come before Attach: it sets Slot to null and drops the writer, and Attach then provides
    // both.
    InitMembers();
    Attach(slot, qcFlag);
}

COnStart_A::~COnStart_A() = default;

void COnStart_A::InitMembers() {
    PublicHardDisk = SecureHardDisk = 0;
    DebugText[0].clear();
    DebugText[1].clear();
    CSequencerSlot::InitMembers();
    DeviceMode = TargetMode = DeviceFC1 = DeviceFC2 = 0;
    Options = TTestOptions();
    ModeDescriptor = TModeDescriptor{};
    UnitSectors = 0;
    FingerPrintSensor = 255;
    SparklingLed = IdleOnLed = 0xFF;
    SerialForm = 1;
}

int COnStart_A::OnStart(plat::RecursiveLock* serialLock, plat::RecursiveLock* spareLock) {
    plat::debugOut("------ COnStart_A::OnStart ----------");
    int result = RunTest(serialLock, spareLock);
    char line[96];
    std::snprintf(line, sizeof line, "------ (%c:0x%x) COnStart_A::OnStart-> END-----", DriveLetter, result);
    DebugText[0] = line;
    plat::debugOut("%s", line);
    return result;
}

int COnStart_A::RunTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* spareLock) {
    if (SlotId > 15 || !Slot || Slot->LetterCount == 0 || !Writer || !serialLock) {
        SetError(3003);
        return 1;
    }
    PhysicalDriveFlag = 0;
    LoadTestSettings();
    if (FingerPrintSensor != 255 && (FingerPrintSensor < 0 || FingerPrintSensor > 3)) {
        SetError(3038);
        return 1;
    }
    if (SparklingLed != 0xFF && SparklingLed != 0xED && SparklingLed != 0xEE) {
        SetError(3039);
        return 2;
    }
    if (IdleOnLed != 0xFF && IdleOnLed != 0xED) {
        SetError(3039);
        return 3;
    }
    // The slot record outlives this object, so an error left by an earlier run would otherwise be
    // reported after a pass.
    Slot->TestItem = TEST_ITEM_NONE;
    Slot->ErrCode = 0;
    Options = ParameterData.TestOptions;

    int result = QcFlag ? 0 : CheckPreformatOfThisStart();
    if (result == 0) result = TestInit();
    if (result == 0) result = TestCheckFlash();
    if (result == 0) result = QcFlag ? DoQCTest(spareLock) : DoMPTest(serialLock, spareLock);
    if (result == 0) result = CheckLateBadBlocks();
    // With the lock test enabled nothing is reported here; LockTest, which does its check only in
    // that case, sets an error of its own.
    if (ParameterData.DoHWLockTest == 0) Report();
    // The step goes into the high byte: TestItem 0x11 with result 2 gives 0x1102.
    return result == 0 ? 0 : (Slot->TestItem << 8) | (result & 0xFF);
}

// The Start tests every drive found after the preformat phase, whatever its preformat showed: a
// drive whose preformat failed would be built and passed with the capacity, layout and spare
// blocks of a drive that was never preformatted. It fails again here, before any command, so it
// gets no content and no serial number.
int CSequencerSlot::CheckPreformatOfThisStart() {
    uint16_t error = 0;
    const int preformat = FailedPreformatOfThisStart(SlotId, &error);
    if (preformat == 0) return 0;
    plat::debugOut("** COnStart_A::CheckPreformatOfThisStart: preformat failed (0x%x)", preformat);
    Slot->TestItem = TEST_ITEM_PREFORMAT;
    SetError(error);
    // A preformat result such as 0x1000 has a zero low byte; 1 takes its place so that RunTest
    // still sees a failure.
    return (preformat & 0xFF) != 0 ? preformat & 0xFF : 1;
}

void CSequencerSlot::Report() { ReportError(); }

void CSequencerSlot::SetError(uint16_t code) {
    // Code 0 leaves an error that was set earlier in place.
    if (code == 0) return;
    if (!Slot) {
        ReportMessage(4013);
        return;
    }
    Slot->ErrCode = code;
}

void CSequencerSlot::ReportError() {
    if (!Slot) {
        ReportMessage(4013);
        return;
    }
    if (Slot->ErrCode == 0 || !Writer) return;
    // Code 0x1234 on drive E starts the line with "E: 12 34 "; an error without a report code
    // shows FE ED.
    int code = GetErrorCode(Slot->ErrCode);
    char head[32];
    std::snprintf(head, sizeof head, "%c: %02X %02X ", Slot->DriveLetters[0], (code >> 8) & 0xFF, code & 0xFF);
    Writer->AppendFlush(ReportFiles.ReportFile, head + std::string(LoadResString(Slot->ErrCode)) + "\r\n");
}

void CSequencerSlot::ReportMessage(unsigned stringId) {
    if (!Writer) return;
    Writer->AppendFlush(ReportFiles.ReportFile, std::string(LoadResString(stringId)) + "\r\n");
}
