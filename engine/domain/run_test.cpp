// The test entry of a domain drive: the first step, the flash check, then the production or QC
// sequence and the late-bad-block check; the report always follows.
#include <cstdio>

#include "engine/domain/on_start.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

int COnStart::OnStart(plat::RecursiveLock* serialLock, plat::RecursiveLock* keyLock) {
    plat::debugOut("------ COnStart::OnStart ----------");
    const int result = RunTest(serialLock, keyLock);
    char line[96];
    std::snprintf(line, sizeof line, "------ (%c:0x%x) COnStart::OnStart-> END-----", DriveLetter, result);
    DebugText[2] = line;
    plat::debugOut("%s", line);
    return result;
}

int COnStart::RunTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* keyLock) {
    if (SlotId > 15 || !Slot || Slot->LetterCount == 0 || !Writer || !serialLock || !keyLock) return FailWith(3003, 1);
    PhysicalDriveFlag = 0;
    LoadTestSettings();
    Slot->TestItem = TEST_ITEM_NONE;
    Slot->ErrCode = 0;
    // This run's own copy: the steps fit its sizes to this drive.
    Layout = ParameterData.DomainLayout;

    // As for the first sequencer: a drive whose preformat failed in this Start is not built.
    int result = QcFlag ? 0 : Shared.CheckPreformatOfThisStart();
    if (result == 0) result = TestInit();
    if (result == 0) result = TestCheckFlash();
    if (result == 0) result = QcFlag ? DoQCTest(keyLock) : DoMPTest(serialLock, keyLock);
    if (result == 0) result = Shared.CheckLateBadBlocks();
    Report();
    return result == 0 ? 0 : (Slot->TestItem << 8) | (result & 0xFF);
}
