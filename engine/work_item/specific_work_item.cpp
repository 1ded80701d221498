/*
 * Carries one slot's job from the worker thread's call to its own deletion. DoWork marks the slot
 * busy and RunWorkType picks the operation; its result then goes to the slot box, the counters,
 * the log and the eject, while a negative result skips all of these. The slot's record in
 * SlotTable carries state from one job to the next, so a test job can leave its result there for
 * the lock and unlock jobs. Each job touches its own box and record, but the counters and
 * information lines are shared by the slots and change under run lock 2.
 */
#include "engine/work_item/specific_work_item.h"

#include <cstdio>
#include <string>

#include "output/output_file_names.h"
#include "output/result_counters.h"
#include "output/text_file_writer.h"
#include "records/globals.h"
#include "records/job_tally.h"
#include "records/run_start_time.h"
#include "device/isp_burner.h"
#include "device/standard_commands.h"
#include "device/vendor_commands.h"
#include "engine/sequencer/report_codes.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "resources/string_table.h"

namespace {

constexpr uint32_t kBlack = RGB(0, 0, 0);
constexpr uint32_t kYellow = RGB(255, 255, 0);
constexpr uint32_t kGreen = RGB(0, 255, 0);
constexpr uint32_t kRed = RGB(255, 0, 0);
constexpr uint32_t kBlue = RGB(0, 0, 255);
constexpr uint32_t kOrange = RGB(255, 128, 0);
constexpr uint32_t kGrey = RGB(128, 128, 128);

// Text beyond 511 characters is cut off. The arguments go straight to snprintf, so a std::string
// has to be passed as its c_str().
std::string format(const char* fmt, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

std::string slotLetters(const TSlotData& rec) {
    std::string letters;
    for (int i = 0; i < rec.LetterCount && i < 8; ++i) letters += static_cast<char>(rec.DriveLetters[i]);
    return letters;
}

// High byte first, then low byte, both in hexadecimal: 0x0C74 from GetErrorCode gives "0C 74".
std::string reportCodeText(uint16_t errCode) {
    int code = GetErrorCode(errCode);
    return format("%02X", (code >> 8) & 0xFF) + format(" %02X", code & 0xFF);
}

// The size shown is a product: a ChipSizeMB of 1024 with 2 ChipEnables reads 2048 MB.
std::string resultText(const TSlotData& rec) {
    return format("%s: %s\r\n %d MB\r\n %s", LoadResString(171), slotLetters(rec).c_str(),
                  rec.ChipSizeMB * rec.FlashDetail.ChipEnables, rec.SerialText.c_str());
}

}  // namespace

// Slot is assigned only once Writer and Burner exist, and it keeps its initial 0xFF on the early
// returns. The range check in DoWork therefore also catches the jobs refused here, whose Locks and
// Burner are still null.
SpecificWorkItem::SpecificWorkItem(int workType, uint8_t slot, uint8_t qcFlag, CSlotBoxView* const boxes[16],
                                   const int values[16], TRunLocks* locks, CInfoListView* infoList) {
    if (slot >= 16) {
        ConstructError = 1;
        return;
    }
    Writer = std::make_unique<CTextFileWriter>();
    Writer->Enabled = plat::ini::readInt(ParameterData.ParameterFilePath, "Misc", "Make Report", 1) != 0;
    switch (ParameterData.SequencerType) {
        case 1: Sequencer = std::make_unique<COnStart_A>(slot, qcFlag); break;
        case kDomainSequencerType: ConstructError = 5; return;
        // Unlike the two early returns, an unknown type completes the construction without a
        // sequencer. The job keeps its slot, so DoWork can still show and count the failure.
        default: ConstructError = 3; break;
    }
    SequencerType = ParameterData.SequencerType;
    Burner = std::make_unique<CIspBurner>(&SlotTable.Slots[slot]);
    WorkType = workType;
    Slot = slot;
    QcFlag = qcFlag;
    Boxes[slot] = boxes[slot];
    Values[slot] = values[slot];
    Locks = locks;
    InfoList = infoList;
}

// Defined here because the header only forward-declares CIspBurner and CTextFileWriter, and
// unique_ptr needs the complete types to delete them.
SpecificWorkItem::~SpecificWorkItem() = default;

void SpecificWorkItem::Destroy() { delete this; }

void SpecificWorkItem::Show(uint32_t text, uint32_t back, const std::string& boxText) {
    if (CSlotBoxView* box = Boxes[Slot]) {
        box->SetDisabledColors(text, back);
        box->SetWindowText(boxText);
    }
}

// Every path ends in "delete this", so the job must have been created with new and the caller must
// not touch it after the call.
void SpecificWorkItem::DoWork(void*) {
    if (Slot >= 16) {
        delete this;
        return;
    }
    TSlotData& rec = SlotTable.Slots[Slot];
    rec.StartClock = static_cast<int32_t>(plat::clock().tickMs());
    const std::string letters = slotLetters(rec);
    Show(kBlack, kYellow, letters);
    bool eject = true;
    uint32_t delaySeconds = 0;
    int result = RunWorkType(rec, letters, eject, delaySeconds);
    if (result < 0) {  // the job ended early, as its work type says
        delete this;
        return;
    }
    // ShowResult stores the result in rec.WorkResult, from which WriteLogLine takes its status, so
    // it has to run before the log line is written.
    ShowResult(rec, result, delaySeconds);
    if (WorkType != WORK_PREFORMAT) WriteLogLine();
    // The wait has no time limit: the job holds its worker thread until the drive at the first
    // letter is gone, and only then clears the box for the next drive.
    if (eject) {
        EjectDevice(&rec);
        if (result == 0) NT_SetLED(0, rec.DriveLetters[0]);
        while (COnStart_A::IsDrivePresent(rec.DriveLetters[0])) plat::sleepMs(20);
        Show(kBlue, kGrey, "");
    }
    delete this;
}

// The result of the work type, or -1 when the job ends without showing one.
int SpecificWorkItem::RunWorkType(TSlotData& rec, const std::string& letters, bool& eject, uint32_t& delaySeconds) {
    const uint8_t first = rec.DriveLetters[0];
    switch (WorkType) {
        case WORK_PREFORMAT:
            Show(kBlack, kYellow, format("%c:  Preformating..", first));
            eject = false;
            return ConstructError ? 1 : OnSequencer([](auto& s) { return s.OnPrefomat(); });
        case WORK_TEST: {
            Show(kBlack, kYellow, format("%s: Testing...", letters.c_str()));
            uint32_t delay = plat::ini::readInt(ParameterData.ParameterFilePath, "Misc", "Test Result Delay", 0);
            // A setting of 300 becomes 255 seconds, and so does a negative one, which turns into a
            // very large number when stored unsigned.
            delaySeconds = delay > 255 ? 255 : delay;
            if (ConstructError) return 1;
            int result = OnSequencer([this](auto& s) { return s.OnStart(&(*Locks)[1], &(*Locks)[3]); });
            if (result) plat::debugOut("DoTest Error = 0x%x", result);
            // With the hardware lock test switched on, the result is only parked in the record.
            // The slot stays undecided until the unlock job shows, counts and logs it.
            if (ParameterData.DoHWLockTest != 1) return result;
            rec.WorkResult = result;
            return -1;
        }
        case WORK_LOCK_TEST:
            Show(kBlack, kYellow, format("%s: LockTest...", letters.c_str()));
            // An earlier failure is left in place, so that the unlock job reports the first cause
            // and not a later one.
            if (rec.WorkResult != 0) return -1;
            if (ConstructError) {
                rec.WorkResult = 1;
                return -1;
            }
            rec.WorkResult = OnSequencer([](auto& s) { return s.LockTest(1); });
            if (rec.WorkResult) plat::debugOut("LockTest(WP) Error = 0x%x", rec.WorkResult);
            return -1;
        case WORK_UNLOCK_TEST: {
            // The first failure wins: a construction error, then the result of the earlier jobs.
            // The unlocking test runs only when both are clear.
            int result = ConstructError  ? 1
                         : rec.WorkResult ? rec.WorkResult
                                          : OnSequencer([](auto& s) { return s.LockTest(0); });
            // Report runs even after a failure; its wrapper returns 0 only because OnSequencer
            // expects a number, and the result above stays as it is.
            OnSequencer([](auto& s) {
                s.Report();
                return 0;
            });
            return result;
        }
        case WORK_ISP:
        case WORK_JUMP_ISP:
        case WORK_SWITCH_ISP:
            RunFirmwareBurn(letters);
            return -1;
        case WORK_LABEL:
            Show(kBlack, kGreen, format("Test_%02d", Slot));
            return 0;
        default:
            return 0;
    }
}

// A burn job shows its label and, on a failure, red and a debug line; it neither counts, logs
// nor ejects.
void SpecificWorkItem::RunFirmwareBurn(const std::string& letters) {
    static const char* const kOperation[] = {"ISP", "JumpISPMode", "ISPSwitchMode"};
    static const int kLabel[] = {1, 0, 2};
    // The three burn types must stay consecutive and in the order of both tables: WORK_SWITCH_ISP
    // is 10, so index 2 gives the label "ISP 2" and the name "ISPSwitchMode".
    const int index = WorkType - WORK_ISP;
    const std::string label = format("%s  ISP %d", letters.c_str(), kLabel[index]);
    Show(kBlack, kYellow, label);
    if (ConstructError) return;
    const int result = WorkType == WORK_ISP        ? Burner->RunDoISP()
                       : WorkType == WORK_JUMP_ISP ? Burner->JumpISPMode()
                                                   : Burner->ISPSwitchMode();
    if (result != 0) {
        Show(kBlack, kRed, label);
        plat::debugOut("(%c:%d) SpecificWorkItem::DoWork:%s fail", SlotTable.Slots[Slot].DriveLetters[0], result,
                       kOperation[index]);
    }
    plat::sleepMs(800);
}

void ShowFailedResult(CSlotBoxView* box, const TSlotData& rec) {
    std::string text = resultText(rec) + "\r\n" + reportCodeText(rec.ErrCode);
    if (rec.ErrCode == 3188) text += std::string(" ") + LoadResString(3188);
    if (box) {
        box->SetDisabledColors(kBlack, AltResultColours.load() != 0 ? kBlue : kRed);
        box->SetWindowText(text);
    }
}

void SpecificWorkItem::ShowResult(TSlotData& rec, int result, uint32_t delaySeconds) {
    rec.WorkResult = result;
    if (result != 0) {
        ShowFailedResult(Boxes[Slot], rec);
        CountResult(false);
        return;
    }
    // Only a pass is held back by the delay; a failure has already been shown and counted above.
    if (delaySeconds) plat::sleepMs(delaySeconds * 1000);
    const bool alt = AltResultColours.load() != 0;
    // A passed preformat stays yellow whichever colour set is chosen, which keeps it distinct from
    // a passed test.
    Show(kBlack, WorkType == WORK_PREFORMAT ? kYellow : alt ? kOrange : kGreen, resultText(rec));
    CountResult(true);
}

void SpecificWorkItem::CountResult(bool passed) {
    const std::string& resultFile = QcFlag == 1 ? ReportFiles.QcResultFile : ReportFiles.ResultFile;
    const std::string good = std::string(LoadResString(173)) + ":";
    const std::string bad = std::string(LoadResString(174)) + ":";
    // One lock spans the result file, the tally and the information lines, so that two slots
    // finishing together cannot mix up their counts or show them out of order. Without an
    // information list the counting is still done.
    std::lock_guard<plat::RecursiveLock> hold((*Locks)[2]);
    TResultCounters counters = CountJobResult(resultFile, passed);
    ++(passed ? JobTally.Passed : JobTally.Failed);
    if (!InfoList) return;
    InfoList->UpdateInfoList(good, true);
    InfoList->UpdateInfoList(format("%s %d", good.c_str(), counters.Good), false);
    InfoList->UpdateInfoList(bad, true);
    InfoList->UpdateInfoList(format("%s %d", bad.c_str(), counters.Bad), false);
    if (passed) {
        // Measured from the start of the whole run, not of this job; the log line has the job's
        // own time.
        int64_t seconds = plat::clock().utcSeconds() - RunStartTime.load();
        InfoList->UpdateInfoList(format("Test second:%d seconds", static_cast<int>(seconds)), false);
    }
}

void SpecificWorkItem::WriteLogLine() {
    const TSlotData& rec = SlotTable.Slots[Slot];
    const plat::LocalTime now = plat::clock().localTime();
    const std::string name = MakeLogFileName(QcFlag == 1, ParameterData.ReportPath, ReportFiles.ComputerName, now);
    // The unsigned 32-bit subtraction stays right when the tick count wraps: a start at 0xFFFFFF00
    // and an end at 0x00000100 give 0x200, or 512 ms. A signed difference widened to more bits
    // would not.
    const double taken = static_cast<uint32_t>(plat::clock().tickMs() - static_cast<uint32_t>(rec.StartClock)) / 1000.0;
    const std::string status = rec.WorkResult ? "Fail (" + format("%02X%02X", (GetErrorCode(rec.ErrCode) >> 8) & 0xFF,
                                                                   GetErrorCode(rec.ErrCode) & 0xFF) + ")"
                                              : "PASS";
    const std::string serial = rec.SerialText.empty() ? "UnKnow" : rec.SerialText;
    const int flashNumber = QcFlag == 1 ? rec.FlashDetail.RdByte35 : rec.FlashDetail.ChipEnables;
    // The status is appended after formatting, so the length limit of format cannot cut it off.
    std::string line = format(
        "%d-%d-%d %2d:%02d:%02ds, Drive: %c, Time taken: %4.1f seconds, Capacity: %4d, Serial Number: %2s, "
        "Flash Number: %d, Firmware Version:%2X.%02X.%02X, Status: ",
        now.day, now.month, now.year, now.hour, now.minute, now.second, rec.DriveLetters[0], taken, rec.ChipSizeMB,
        serial.c_str(), flashNumber, rec.InfoPage[148], rec.InfoPage[149], rec.InfoPage[150]);
    Writer->Append(name, line + status + "\r\n");
}

int SpecificWorkItem::EjectDevice(TSlotData* rec) {
    if (!rec) return 1;
    plat::sleepMs(100);
    int result = 0;
    // A failing letter does not stop the loop. The results are ORed together, so the return value
    // is 0 only when every unit reported 0.
    for (int i = 0; i < rec->LetterCount && i < 8; ++i) result |= NT_StartStopUnit(rec->DriveLetters[i], 1);
    return result;
}
