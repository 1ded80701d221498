// The steps this sequencer shares with the first one: each runs on the shared slot state.
#include "engine/domain/on_start.h"

void COnStart::SetError(uint16_t code) { Shared.SetError(code); }
void COnStart::ReportError() { Shared.ReportError(); }
void COnStart::ReportMessage(unsigned stringId) { Shared.ReportMessage(stringId); }
// RunTest calls this whether or not a step failed, once its argument checks have passed.
void COnStart::Report() { Shared.Report(); }
int COnStart::LockTest(uint8_t expectLocked) { return Shared.LockTest(expectLocked); }

// RunTest runs this after TestInit; a non-zero result skips the production or QC sequence.
int COnStart::TestCheckFlash() { return Shared.TestCheckFlash("** COnStart::TestCheckFlash"); }
int COnStart::CheckFirmwareDate() { return Shared.CheckFirmwareDate(); }
// TestInit takes DriveLetter from DriveLetters[0] again after this call, so later steps use the
// letter that is first by then. A non-zero result ends TestInit with 5.
int COnStart::OrderLunLetters() { return Shared.OrderLunLetters(); }
int COnStart::WaitDeviceReady(uint8_t letter) { return Shared.WaitDeviceReady(letter); }
// This check and the next go to CSequencerSlot by class name, not through the Shared object as the
// other steps do.
int COnStart::IsDrivePresent(uint8_t letter) { return CSequencerSlot::IsDrivePresent(letter); }
int COnStart::IsPhysicalDrivePresent(int driveNumber) { return CSequencerSlot::IsPhysicalDrivePresent(driveNumber); }
int COnStart::IsBadBlockExist() { return Shared.IsBadBlockExist(); }

int COnStart::TestCompareImage(uint8_t letter, const std::string& path, int kind) {
    return Shared.TestCompareImage(letter, path, kind);
}
int COnStart::TestCompareFolder(uint8_t letter, const std::string& folder) {
    return Shared.TestCompareFolder(letter, folder);
}
int COnStart::ReadPartitionTable(uint8_t letter, uint32_t& start) { return Shared.ReadPartitionTable(letter, start); }
bool COnStart::CheckMbr(uint8_t letter, const uint8_t* sector) { return Shared.CheckMbr(letter, sector); }

