// The Start run: settle, check and load, search, the INFO check, and the phases A (preformat,
// with the operator's replug), B (test) and C (lock and unlock), each on a fresh pool.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "output/text_file_writer.h"
#include "records/globals.h"
#include "records/job_tally.h"
#include "records/run_start_time.h"
#include "app/window/main_window.h"
#include "app/window/run_progress.h"
#include "app/window/slot_letters.h"
#include "app/window/tracked_work_item.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "engine/preformat/preformat.h"
#include "platform/fs/fs.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/messagebox.h"
#include "platform/sys/network_adapters.h"
#include "resources/string_table.h"

namespace ui = plat::ui;

namespace {

constexpr uint16_t kSerialPrefixCode = 0x90;

}  // namespace

void CTXK461MPDlg::OnStart() {
    // One run at a time: a Start cannot begin inside the waits of another, nor while the jobs of a
    // phase that a quit left behind still run.
    if (ParameterData.Running || (phaseThread_.joinable() && !phaseEnded_)) {
        return;
    }
    if (phaseThread_.joinable()) {
        phaseThread_.join();
    }
    plat::debugOut("===== CTXK461MPDlg::OnStart =====");
    plat::debugOut("%s", ParameterData.ParameterFilePath.c_str());
    LockFlag = 1;
    ParameterCombo.enable(false);
    UpdateData(false);
    Interactive = 1;
    RunStart();
    if (!runFinished_ && !ui::loop().quitting()) {
        ++JobTally.StartsStopped;
    }
    plat::debugOut("===== End CTXK461MPDlg::OnStart =====");
}

void CTXK461MPDlg::RunStart() {
    // Every drive's serial number takes the same adapter's address: the adapters are read once
    // for the Start, anew at the next.
    plat::KeptNetworkTables adapters;
    runFinished_ = false;
    RunStartTime = plat::clock().utcSeconds();
    preformatFailures_.clear();
    std::remove(plat::fs::hostPath(ReportFiles.ReportFile).c_str());
    const std::string& file = ParameterData.ParameterFilePath;
    if (plat::ini::readInt(file, "Misc", "Make Report", 1) == 0) {
        ReportWriter->Enabled = 0;
    }
    uint32_t extra = plat::ini::readInt(file, "Misc", "Wait before start second", 0) & 0xFFFF;
    extra = std::min<uint32_t>(extra, 255);
    RunLocksReady = 0;
    ResetSlotBoxes();
    // Every command that starts device work stays off until the run ends.
    EnableStartButtons(0);
    ParameterData.Running = 1;
    DeviceCount = 0;
    Start_WaitDevStable(QcFlag ? 2000 : 1000);
    Start_WaitDevStable(1000);
    if (extra != 0) {
        Start_WaitDevStable(static_cast<int>(extra * 1000));
    }
    if (ui::loop().quitting() || CheckParameterFile() != 0) {
        EndRun();
        return;
    }
    RunLocksReady = 1;
    if (LoadAndFindDevices(1) != 0) {
        EndRun();
        return;
    }
    if (ParameterData.ParametersValid == 0) {
        startFailed(182);
        return;
    }
    if (QcFlag == 0 && checkInfoPages() != 0) {
        return;
    }
    DeviceCount = SlotTable.Count;
    const int countAtStart = DeviceCount;
    if (ParameterData.RSADisable == 0xA5) {
        ParameterData.DoPreformatTest = 1;
    }
    if (ParameterData.DoPreformatTest == 1 && QcFlag == 0 && runPreformatPhase(countAtStart) != 0) {
        return;
    }
    if (runTestPhase() != 0) {
        return;
    }
    if (ParameterData.DoHWLockTest == 1 && runLockPhases() != 0) {
        return;
    }
    runFinished_ = true;
    EndRun();
}

// The serial prefix of every device's "INFO" page must be this customer's. A drive without a
// page, or still with the page a preformat starts from (a run cut short), is still to be built.
// When the check stops the run, the information list names the drives that failed it.
int CTXK461MPDlg::checkInfoPages() {
    std::string failed;
    for (const TSlotData& rec : SlotTable.Slots) {
        if (!Filled(rec)) {
            continue;
        }
        uint8_t page[kInfoPageLength] = {};
        NT_ReadInfoBlock(rec.DriveLetters[0], proto::kPageInfo, page);
        if (std::memcmp(page, "NO INFO", 6) == 0 || HoldsDefaultInfoPage(page)) {
            continue;
        }
        char serial[kSerialTextSize] = {};
        if (CheckSerialPrefix(serial, page, kSerialPrefixCode) != 0) {
            AppendLetters(failed, rec);
        }
    }
    if (failed.empty()) {
        return 0;
    }
    addInfo("Can't build PD: " + failed);
    plat::messageBox("Can't build PD", "TXK461MP");
    EndRun();
    return 1;
}

// 0 when the run goes on; else the run has ended.
int CTXK461MPDlg::runPreformatPhase(int countAtStart) {
    bool replugNeeded = false;
    ReplugRequested = 0;
    ResetSlotBoxes();
    const auto needsReplug = [&replugNeeded](const TSlotData& rec) {
        if (CheckInfoBlockMode(rec.DriveLetters[0], ParameterData.PhysicalDriveMode) != 0) {
            replugNeeded = true;
        }
    };
    if (runPhase(WORK_PREFORMAT, true, 0, needsReplug) != 0) {
        return 1;
    }
    preformatFailures_.note(SlotTable);
    if (ReplugRequested == 1) {
        replugNeeded = true;
    }
    if (replugNeeded) {
        return replugAndSearch(countAtStart);
    }
    ResetSlotBoxes();
    return 0;
}

int CTXK461MPDlg::replugAndSearch(int countAtStart) {
    plat::sleepMs(1500);
    plat::messageBox("Preformat Finished\nReplug devices and click 'OK' to go on", "TXK461MP");
    ResetSlotBoxes();
    WaitTimer(std::max(countAtStart * 500, 3000));
    for (int search = 0; search < 2; ++search) {
        if (ui::loop().quitting()) {
            EndRun();
            return 1;
        }
        if (LoadAndFindDevices(0) != 0) {
            startFailed(4004);
            return 1;
        }
        DeviceCount = SlotTable.Count;
        if (search == 1 || DeviceCount == countAtStart) {
            break;
        }
        WaitTimer(6000);
    }
    return 0;
}

int CTXK461MPDlg::runTestPhase() {
    ResetSlotBoxes();
    if (DeviceCount == 0) {
        startFailed(308);
        return 1;
    }
    return runPhase(WORK_TEST, true, 200);
}

int CTXK461MPDlg::runLockPhases() {
    plat::messageBox(LoadResString(300), "TXK461MP");
    plat::sleepMs(500);
    if (runPhase(WORK_LOCK_TEST, false, 0) != 0) {
        return 1;
    }
    plat::messageBox(LoadResString(307), "TXK461MP");
    plat::sleepMs(500);
    return runPhase(WORK_UNLOCK_TEST, false, 0);
}

// One phase on a fresh pool: a job per filled slot (each slot first shown to beforeJob), then the
// wait for all of them. 0 when the run goes on; after a quit the run ends and no further phase
// starts.
int CTXK461MPDlg::runPhase(int workType, bool showInformation, uint32_t pauseMs,
                           const std::function<void(const TSlotData&)>& beforeJob) {
    // A pool whose workers cannot start has no queue to take jobs: the run ends there.
    if (ui::loop().quitting() || !Pool->Create(DeviceCount)) {
        EndRun();
        return 1;
    }
    RunProgressPhaseBegins(workType, DeviceCount);
    views_->holdJobs();
    std::string letters;
    for (TSlotData& rec : SlotTable.Slots) {
        if (!Filled(rec)) {
            continue;
        }
        AppendLetters(letters, rec);
        // A drive whose preformat failed keeps that result: it is neither tested nor counted again.
        if (const TSlotData* failed = preformatFailures_.of(rec)) {
            rec.WorkResult = failed->WorkResult;
            rec.ErrCode = failed->ErrCode;
            ShowFailedResult(views_->boxes()[rec.SlotIndex], *failed);
            continue;
        }
        if (beforeJob) {
            beforeJob(rec);
        }
        if (pauseMs != 0) {
            // The window keeps painting, but takes no input.
            ui::loop().paintFor(pauseMs);
        }
        queueJob(workType, rec.SlotIndex, QcFlag != 0 ? 1 : 0);
    }
    if (showInformation) {
        ShowTestInformation(letters);
        CheckTotalSlot(static_cast<uint8_t>(DeviceCount), static_cast<uint8_t>(ParameterData.TotalSlots));
    }
    views_->releaseJobs();
    if (WaitPoolFinished() != 0) {
        EndRun();
        return 1;
    }
    return 0;
}

void CTXK461MPDlg::queueJob(int workType, uint8_t slot, uint8_t qcFlag) {
    auto* job = new SpecificWorkItem(workType, slot, qcFlag, views_->boxes(), SlotValues.data(), &RunLocks,
                                     views_.get());
    // A job whose construction stopped before it knew its slot would end without a trace: it is
    // given its slot, so that it fails there as every job that could not be built does (shown,
    // counted, logged, and freed when it ends).
    if (job->ConstructError != 0 && job->Slot == 0xFF) {
        job->WorkType = workType;
        job->Slot = slot;
        job->QcFlag = qcFlag;
        job->Boxes[slot] = views_->boxes()[slot];
        job->Values[slot] = SlotValues[slot];
        job->Locks = &RunLocks;
        job->InfoList = views_.get();
    }
    views_->RunningSlots |= 1u << slot;
    Pool->InsertWorkItem(new CTrackedWorkItem(job, slot, views_->RunningSlots));
}

void CTXK461MPDlg::startFailed(unsigned stringId) {
    plat::messageBox(LoadResString(stringId), "TXK461MP");
    EndRun();
}
