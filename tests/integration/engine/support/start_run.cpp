/*
 * Runs a whole Start without the window, against emulated drives. The constructor enters the
 * working folder, installs the storage backend and fills the global report names; start then loads
 * the parameters, finds the drives and runs the phases one after another. In each phase makeJobs
 * builds the work items, the pool runs them, and the recording boxes give the results. Parameters,
 * slot table, report names, backend and current folder are shared by the whole process, so two
 * runs must not be alive at once.
 */
#include "tests/integration/engine/support/start_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>

#include "app/config/load_parameters.h"
#include "output/output_file_names.h"
#include "records/globals.h"
#include "records/run_start_time.h"
#include "device/discovery.h"
#include "device/info_pages.h"
#include "device/page_checks.h"
#include "device/protocol.h"
#include "engine/domain/default_info_page.h"
#include "platform/fs/fs.h"
#include "platform/ini/ini.h"
#include "resources/string_table.h"
#include "records/build_info.h"
#include "tests/integration/engine/support/domain_parameters.h"

namespace integration {

namespace {

constexpr const char* kComputer = "LINE1";
constexpr const char* kReportFolder = ".\\Reports";
constexpr uint16_t kSerialPrefixCode = 0x90;
constexpr uint8_t kFirstSequencerType = 1;  // the only one the loader gives
constexpr size_t kSerialIndexByte = 16;  // of the device descriptor: 0, no serial number
// A phase whose jobs have not ended after this long waits for a drive that will never go: the
// run cannot end, so the program stops with the slots that still hold their jobs.
constexpr auto kPhaseLimit = std::chrono::minutes(2);

// A slot index of 0xFF marks an empty entry of the table.
bool Filled(const TSlotData& rec) { return rec.SlotIndex != 0xFF; }

}  // namespace

StartRun::StartRun(const fs::path& folder, int driveCount, const fs::path& drives, Devices devices,
                   Sequencer sequencer)
    : folder_(folder), previousFolder_(fs::current_path()), driveCount_(driveCount), sequencer_(sequencer) {
    // The parameter file and the report folder are named relative to the current folder, so the
    // run has to stand in its own. The folder to return to was noted in the initializer list,
    // before this change.
    fs::create_directories(folder_);
    fs::current_path(folder_);
    const std::string drivesFolder = (drives.empty() ? folder_ / "drives" : drives).string();
    const emu::DriveKind kind = sequencer == Sequencer::kDomain ? emu::DriveKind::kDomain : emu::DriveKind::kPlain;
    // With kSg the farm belongs to this object and the backend is made from it; otherwise the
    // backend owns its farm.
    if (devices == Devices::kSg) {
        sgFarm_ = std::make_unique<emu::Farm>(drivesFolder, driveCount, kind);
        sgDrives_ = std::make_unique<EmulatedSgDrives>(*sgFarm_);
        farm_ = sgFarm_.get();
        plat::storage::installBackend(sgDrives_->makeBackend());
    } else {
        auto backend = std::make_unique<emu::EmulatorBackend>(drivesFolder, driveCount, kind);
        // The farm's address is taken while backend still holds the object; the move on the next
        // line leaves it null.
        farm_ = &backend->farm();
        plat::storage::installBackend(std::move(backend));
    }
    if (sequencer == Sequencer::kDomain) GiveDomainInfoPages();
    // What the window's start-up does once the computer's names are known.
    ReportFiles = TReportFileSet();
    ReportFiles.GroupName = "WORKGROUP";
    ReportFiles.ComputerName = kComputer;
    MakeOutputFileNames(kReportFolder);
    // Default answers to the prompts, given at once in place of an operator. They capture this, so
    // they must not be called after the run is gone.
    onReplugPrompt = [this] { plugAll(); };
    onLockPrompt = [this] {
        for (int n = 0; n < driveCount_; ++n) drive(n).setWriteProtect(true);
    };
    onUnlockPrompt = [this] {
        for (int n = 0; n < driveCount_; ++n) drive(n).setWriteProtect(false);
    };
}

StartRun::~StartRun() {
    // The backend goes first: with kSg it works on the farm and drives held as members, which are
    // destroyed after this body.
    plat::storage::installBackend(nullptr);
    fs::current_path(previousFolder_);
}

// The domain family's firmware reports its default "INFO" page, without a serial number, until a
// build writes another: the first step of the domain sequencer reads the page before it writes
// anything.
void StartRun::GiveDomainInfoPages() {
    for (int n = 0; n < driveCount_; ++n) {
        // A drive that already has the page, such as one built before, keeps it.
        if (drive(n).state().page(proto::kPageInfo)) continue;
        drive(n).adjust([](emu::DriveState& state) {
            emu::Page page{};
            std::copy(DefaultDomainInfoPage.begin(), DefaultDomainInfoPage.end(), page.begin());
            page[kSerialIndexByte] = 0;
            state.pages[proto::kPageInfo] = page;
        });
    }
}

void StartRun::plugAll() {
    for (int n = 0; n < driveCount_; ++n) drive(n).replug();
}

// An empty stop text means that the Start goes on; once a step sets it, the later steps are
// skipped and the text is what the caller sees. Results of the jobs are not looked at here, so a
// failed job does not keep the next phase from running. There is no early return, so Running is
// cleared on every path.
StartOutcome StartRun::start(const std::string& parameterFile) {
    StartOutcome outcome;
    const uint8_t qcFlag = QCBuild ? 1 : 0;
    RunStartTime = plat::clock().utcSeconds();
    // The old report is removed so that reportLines gives the lines of this Start alone.
    std::remove(plat::fs::hostPath(ReportFiles.ReportFile).c_str());
    ParameterData.ParameterFilePath = ".\\" + parameterFile;
    ParameterData.Running = 1;
    outcome.stop = loadAndFind();
    if (outcome.stop.empty() && ParameterData.ParametersValid == 0) outcome.stop = LoadResString(182);
    if (outcome.stop.empty() && qcFlag == 0) outcome.stop = checkInfoPages();
    // Taken before the preformat, because a search after the replug fills the slot table anew and
    // is measured against this count.
    const int countAtStart = SlotTable.Count;
    // This value turns the preformat on whatever the file said, but a QC build still skips the
    // phase because of its flag.
    if (ParameterData.RSADisable == 0xA5) ParameterData.DoPreformatTest = 1;
    if (outcome.stop.empty() && ParameterData.DoPreformatTest == 1 && qcFlag == 0)
        outcome.stop = preformatPhase(outcome, countAtStart);
    if (outcome.stop.empty() && SlotTable.Count == 0) outcome.stop = LoadResString(308);
    if (outcome.stop.empty()) {
        outcome.phases.push_back(runPhase(WORK_TEST, qcFlag));
        // The lock test adds two phases after the normal one, with the drives write-protected in
        // the first and released before the second.
        if (ParameterData.DoHWLockTest == 1) {
            onLockPrompt();
            outcome.phases.push_back(runPhase(WORK_LOCK_TEST, qcFlag));
            onUnlockPrompt();
            outcome.phases.push_back(runPhase(WORK_UNLOCK_TEST, qcFlag));
        }
    }
    ParameterData.Running = 0;
    return outcome;
}

// The physical-drive search is never asked for: the letters are searched.
std::string StartRun::loadAndFind() {
    ParameterData.PhysicalDriveMode = 0;
    std::string errorText;
    if (LoadParameters(QCBuild ? 1 : 0, errorText) != 0) return LoadResString(2002) + std::string(": ") + errorText;
    if (sequencer_ == Sequencer::kDomain && !TakeDomainLayout(QCBuild ? 1 : 0))
        return LoadResString(2002) + std::string(": no domain layout");
    if (afterLoad) afterLoad();
    ParameterData.PhysicalDriveRequest = 0;
    if (FindDevices(&SlotTable, 1, "", nullptr) != 0) return LoadResString(2003);
    if (SlotTable.Count == 0) return LoadResString(177);
    return "";
}

std::string StartRun::checkInfoPages() {
    // A page that begins with "NO INFO" has no serial to check and is passed over. The first drive
    // whose serial prefix is refused stops the whole Start.
    for (const TSlotData& rec : SlotTable.Slots) {
        if (!Filled(rec)) continue;
        uint8_t page[kInfoPageLength] = {};
        NT_ReadInfoBlock(rec.DriveLetters[0], proto::kPageInfo, page);
        if (std::memcmp(page, "NO INFO", 6) == 0) continue;
        char serial[kSerialTextSize] = {};
        if (CheckSerialPrefix(serial, page, kSerialPrefixCode) != 0) return "Can't build PD";
    }
    return "";
}

std::string StartRun::preformatPhase(StartOutcome& outcome, int countAtStart) {
    // Two things can ask for the replug: a drive's information block, checked before the jobs run,
    // or a job that sets this flag during the phase. It is cleared first so that an earlier
    // request does not count.
    ReplugRequested = 0;
    bool replugNeeded = false;
    for (const TSlotData& rec : SlotTable.Slots)
        if (Filled(rec) && CheckInfoBlockMode(rec.DriveLetters[0], ParameterData.PhysicalDriveMode) != 0)
            replugNeeded = true;
    outcome.phases.push_back(runPhase(WORK_PREFORMAT, 0));
    if (ReplugRequested == 1) replugNeeded = true;
    if (!replugNeeded) return "";
    outcome.replugAsked = true;
    onReplugPrompt();
    return searchAfterReplug(countAtStart);
}

std::string StartRun::searchAfterReplug(int countAtStart) {
    // A count that differs from the one at the start earns a second search, whose count is then
    // taken as it is: with 16 drives at first and 15 in both searches, the Start goes on with 15.
    // A search that fails ends it at once.
    for (int search = 0; search < 2; ++search) {
        if (!loadAndFind().empty()) return LoadResString(4004);
        if (SlotTable.Count == countAtStart) break;
    }
    return "";
}

PhaseRecord StartRun::runPhase(int workType, uint8_t qcFlag) {
    PhaseRecord record;
    record.workType = workType;
    // The boxes serve all phases, so without this a slot with no job now would show the result of
    // the phase before.
    for (RecordingBox& box : boxes_) box.clear();
    if (beforePhase) beforePhase(workType);
    pool_.Create(SlotTable.Count);
    for (SpecificWorkItem* job : makeJobs(workType, qcFlag)) {
        // Test jobs start 200 ms apart, so sixteen of them take 3.2 seconds to queue.
        if (workType == WORK_TEST) plat::sleepMs(200);
        // The slot is read before the job is handed over; after InsertWorkItem this method does
        // not touch the job again.
        record.queued[job->Slot] = true;
        ++record.jobs;
        pool_.InsertWorkItem(job);
    }
    // The results are read after the pool has stopped, when no job can add another text to its
    // box.
    waitForPhase();
    for (int slot = 0; slot < 16; ++slot) {
        record.result[slot] = boxes_[slot].result();
        record.reset[slot] = boxes_[slot].resetAfterRemoval();
    }
    return record;
}

// One job per filled slot. A work item refuses the domain sequencer's type, so that no program
// reaches it: the jobs are made with the loader's type and then given the domain sequencer in
// place of the first one, and the run takes the domain sequencer's type, which its steps read.
std::vector<SpecificWorkItem*> StartRun::makeJobs(int workType, uint8_t qcFlag) {
    CSlotBoxView* boxes[16];
    for (int slot = 0; slot < 16; ++slot) boxes[slot] = &boxes_[slot];
    const int values[16] = {};
    // Set anew for each phase, because the previous one left the domain type here and the work
    // items would refuse it.
    ParameterData.SequencerType = kFirstSequencerType;
    std::vector<SpecificWorkItem*> jobs;
    for (const TSlotData& rec : SlotTable.Slots) {
        if (!Filled(rec)) continue;
        auto* job = new SpecificWorkItem(workType, rec.SlotIndex, qcFlag, boxes, values, &locks_, &list_);
        if (sequencer_ == Sequencer::kDomain) {
            job->Sequencer.reset();
            job->SequencerType = kDomainSequencerType;
            job->AltSequencer = std::make_unique<COnStart>(rec.SlotIndex, qcFlag);
        }
        jobs.push_back(job);
    }
    // This must wait until the last job is made, for the reason above, and still come before the
    // jobs run.
    if (sequencer_ == Sequencer::kDomain) ParameterData.SequencerType = kDomainSequencerType;
    return jobs;
}

void StartRun::waitForPhase() {
    // The pool's wait has no time limit here, so it runs on another thread while this one watches
    // the clock.
    auto ended = std::async(std::launch::async, [this] { pool_.StopAndWait(); });
    if (ended.wait_for(kPhaseLimit) == std::future_status::ready) return;
    for (int slot = 0; slot < 16; ++slot) {
        const Shown last = boxes_[slot].shown().empty() ? Shown{} : boxes_[slot].shown().back();
        std::fprintf(stderr, "slot %d: \"%s\"\n", slot, last.boxText.c_str());
    }
    std::fprintf(stderr, "a job of the phase never ended\n");
    // Returning or throwing would not help: the destructor of a future from std::async waits for
    // its task, which is the very wait that does not end.
    std::abort();
}

TResultCounters StartRun::counters() const {
    return ReadResultCounters(QCBuild ? ReportFiles.QcResultFile : ReportFiles.ResultFile);
}

std::vector<std::string> StartRun::logLines() const {
    // The prefix must stand at the start of the name, so "LOGFILE-LINE1-" does not match a QC log,
    // whose name has "QC" before it. Files come in the directory's order, which is not fixed;
    // lines keep their order within a file.
    const std::string prefix = std::string(QCBuild ? "QCLOGFILE-" : "LOGFILE-") + kComputer + "-";
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(plat::fs::hostPath(kReportFolder))) {
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> StartRun::reportLines() const {
    std::vector<std::string> lines;
    std::ifstream in(plat::fs::hostPath(ReportFiles.ReportFile), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Existing files of the same name are overwritten, so keys must be set after this call. Other
// files in the folder, such as built drives, stay.
void CopySamples(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy(TXK_SAMPLES_DIR, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void SetKey(const fs::path& folder, const std::string& parameterFile, const std::string& section,
            const std::string& key, const std::string& value) {
    plat::ini::writeString((folder / parameterFile).string(), section, key, value);
}

}  // namespace integration
