// What a Start run does below the window, on emulated drives: the parameter file loaded before
// each device search, the slot table filled by the search, one pool per phase with one job per
// filled slot, and the operator's part (the replug after the preformat, the write-protect switch
// around the lock test). The build's QCBuild decides, as in the programs, whether the jobs are
// production or QC jobs. Waits run on a virtual clock, so they cost nothing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "output/result_counters.h"
#include "engine/work_item/specific_work_item.h"
#include "engine/work_item/thread_pool.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"
#include "tests/integration/engine/support/emulated_sg_drives.h"
#include "tests/integration/engine/support/recording_views.h"

namespace integration {

namespace fs = std::filesystem;

// One phase of a Start: its work type, the jobs it queued and what each slot's box showed last.
struct PhaseRecord {
    int workType = 0;
    int jobs = 0;
    std::array<Shown, 16> result{};
    std::array<bool, 16> queued{};
    std::array<bool, 16> reset{};  // the box was reset after the drive's removal
};

struct StartOutcome {
    std::string stop;  // the message of an early stop; empty when the run went to its end
    bool replugAsked = false;
    std::vector<PhaseRecord> phases;
};

// The storage backend the run installs over the emulated drives: the emulator's own, or the
// real-drive backend over a sysfs tree of them (Devices=sg).
enum class Devices { kEmulator, kSg };

// The sequencer the jobs run: the first one, which partitions a drive by the parameter file's
// mode, or the domain sequencer, which partitions drives of the domain family by the file's domain
// layout (the drives are made factory-new domain drives).
enum class Sequencer { kFirst, kDomain };

class StartRun {
public:
    // folder becomes the working folder while the object lives; it holds the parameter files,
    // the report folder and the serial-number file. The emulated drives are kept in drives
    // (count factory-new ones when it has none yet), by default folder's "drives".
    StartRun(const fs::path& folder, int driveCount, const fs::path& drives = {}, Devices devices = Devices::kEmulator,
             Sequencer sequencer = Sequencer::kFirst);
    ~StartRun();
    StartRun(const StartRun&) = delete;
    StartRun& operator=(const StartRun&) = delete;

    // One Start with the parameter file of that name in the working folder.
    StartOutcome start(const std::string& parameterFile);

    // The operator: plugs every drive in again, and flips the write-protect switches when the
    // lock test asks. Tests may replace what the operator does at each prompt.
    void plugAll();
    std::function<void()> onReplugPrompt;
    std::function<void()> onLockPrompt;
    std::function<void()> onUnlockPrompt;
    // Called before each phase queues its jobs, with the phase's work type.
    std::function<void(int workType)> beforePhase;
    // Called after each load of the parameter file (the programs' loader and, for the domain
    // sequencer, its layout), before the search.
    std::function<void()> afterLoad;

    emu::Drive& drive(int n) { return farm_->drive(n); }
    int driveCount() const { return driveCount_; }
    // The sysfs tree and SG_IO carrier of a run with Devices::kSg; null otherwise.
    EmulatedSgDrives* sgDrives() { return sgDrives_.get(); }
    const fs::path& folder() const { return folder_; }

    TResultCounters counters() const;  // of this build's result file
    std::vector<std::string> logLines() const;  // every line of this build's log files
    std::vector<std::string> reportLines() const;  // the report file of the last Start
    const RecordingList& infoList() const { return list_; }
    const RecordingBox& box(int slot) const { return boxes_[slot]; }

private:
    void GiveDomainInfoPages();
    std::string loadAndFind();
    std::string checkInfoPages();
    std::string preformatPhase(StartOutcome& outcome, int countAtStart);
    std::string searchAfterReplug(int countAtStart);
    PhaseRecord runPhase(int workType, uint8_t qcFlag);
    std::vector<SpecificWorkItem*> makeJobs(int workType, uint8_t qcFlag);
    void waitForPhase();

    fs::path folder_;
    fs::path previousFolder_;
    int driveCount_;
    Sequencer sequencer_;
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    std::unique_ptr<emu::Farm> sgFarm_;
    std::unique_ptr<EmulatedSgDrives> sgDrives_;
    emu::Farm* farm_ = nullptr;
    std::array<RecordingBox, 16> boxes_;
    RecordingList list_;
    TRunLocks locks_;
    CThreadPool pool_;
};

// The working folder gets the sample parameter files and the content they name.
void CopySamples(const fs::path& folder);
// Sets one key of a parameter file in folder.
void SetKey(const fs::path& folder, const std::string& parameterFile, const std::string& section,
            const std::string& key, const std::string& value);

}  // namespace integration
