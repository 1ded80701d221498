// The window's firmware-burning entry points: each queues one burn job per filled slot and waits
// for them while the loop runs, so the jobs can show their slots.
#include "app/window/main_window.h"
#include "app/window/slot_letters.h"
#include "app/window/tracked_work_item.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "records/globals.h"

namespace {

constexpr uint32_t kSettleMs = 500;
constexpr uint32_t kLookMs = 1000;
constexpr int kFurtherLooks = 5;

bool letterPresent(uint8_t letter) {
    return plat::storage::isLetter(static_cast<char>(letter)) &&
           (plat::storage::backend().presentLetters() & plat::storage::letterBit(static_cast<char>(letter))) != 0;
}

}  // namespace

// What JumpBootROM and SwitchISPMode tell the debug channel; a null line is not sent.
struct CTXK461MPDlg::BurnLines {
    const char* start;
    const char* perSlot;       // "(%c) ..." with the slot's first letter
    const char* createFailed;  // "(%c) ..."
    const char* insertFailed;
    const char* insertFailedAgain;
    const char* end;           // "(%d)..." with the count
    bool pauseAtEnd;
};

void CTXK461MPDlg::queueBurnJob(int workType, uint8_t slot, const char* insertFailed, const char* insertFailedAgain) {
    auto* job = new SpecificWorkItem(workType, slot, QcFlag != 0 ? 1 : 0, views_->boxes(), SlotValues.data(),
                                     &RunLocks, views_.get());
    views_->RunningSlots |= 1u << slot;
    WorkItem* item = new CTrackedWorkItem(job, slot, views_->RunningSlots);
    if (Pool->InsertWorkItem(item)) return;
    if (insertFailed) plat::debugOut("%s", insertFailed);
    if (Pool->InsertWorkItem(item)) return;
    if (insertFailedAgain) plat::debugOut("%s", insertFailedAgain);
    item->Destroy();
}

// One slot after the other, each on a pool of one worker; after each the drive is given up to
// five seconds to show its letter again.
int CTXK461MPDlg::burnSlotBySlot(int workType, const BurnLines& lines) {
    plat::debugOut("%s", lines.start);
    std::string letters;
    uint8_t count = 0;
    const bool physical = ParameterData.PhysicalDriveMode != 0;
    for (const TSlotData& rec : SlotTable.Slots) {
        if (!Filled(rec)) continue;
        AppendLetters(letters, rec, physical);
        plat::debugOut(lines.perSlot, rec.DriveLetters[0]);
        ++count;
        // A pool whose worker did not start takes no job: the slot is left out.
        if (Pool->Create(1)) {
            queueBurnJob(workType, rec.SlotIndex, lines.insertFailed, lines.insertFailedAgain);
        } else if (lines.createFailed) {
            plat::debugOut(lines.createFailed, rec.DriveLetters[0]);
        }
        ShowTestInformation(letters);
        WaitPoolFinished();
        plat::sleepMs(kSettleMs);
        for (int look = 0; look < kFurtherLooks && !letterPresent(rec.DriveLetters[0]); ++look) plat::sleepMs(kLookMs);
    }
    ShowTestInformation(letters);
    if (lines.pauseAtEnd) plat::sleepMs(kSettleMs);
    plat::debugOut(lines.end, count);
    return 0;
}

int CTXK461MPDlg::JumpBootROM() {
    static const BurnLines lines{"CTXK461MPDlg::JumpBootROM->Start", "(%c) JumpBootROM",
                                 "(%c) JumpBootROM, Creat Thread Fail", "JumpBootROM :InsertWorkItem fail",
                                 "JumpBootROM :InsertWorkItem fail 1", "(%d)CTXK461MPDlg::JumpBootROM->End", true};
    return burnSlotBySlot(WORK_JUMP_ISP, lines);
}

int CTXK461MPDlg::SwitchISPMode() {
    static const BurnLines lines{"CTXK461MPDlg::SwitchISPMode", "(%c) SwitchISPMode", nullptr, nullptr, nullptr,
                                 "(%d)CTXK461MPDlg::SwitchISPMode->End", false};
    return burnSlotBySlot(WORK_SWITCH_ISP, lines);
}

// Every slot at once, on a pool of one worker per filled slot: a pool whose workers ended with
// the last phase would take the jobs and never run them.
int CTXK461MPDlg::ISP() {
    plat::debugOut("CTXK461MPDlg::ISP");
    int filled = 0;
    for (const TSlotData& rec : SlotTable.Slots) filled += Filled(rec);
    Pool->Create(filled);
    std::string letters;
    const bool physical = ParameterData.PhysicalDriveMode != 0;
    for (const TSlotData& rec : SlotTable.Slots) {
        if (!Filled(rec)) continue;
        AppendLetters(letters, rec, physical);
        queueBurnJob(WORK_ISP, rec.SlotIndex, nullptr, nullptr);
    }
    ShowTestInformation(letters);
    WaitPoolFinished();
    return 0;
}
