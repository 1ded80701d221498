/*
 * Queries the computer's names once on the calling thread and, when that fails, repeats the query
 * on a second thread while the caller shows the dialog and pumps messages. The two threads meet
 * through state: NameWaitRunning ends the pumping and NameObtained carries the outcome.
 * ObtainComputerName returns 1 for success, whereas GetGroupName returns 0.
 */
#include "output/computer_name.h"

#include "records/report_file_set.h"
#include "records/run_state.h"
#include "platform/sync/sync.h"
#include "platform/sys/clock.h"
#include "platform/sys/computer_identity.h"
#include "platform/sys/debug.h"

namespace {

constexpr int kRetries = 30;
constexpr uint32_t kRetryPauseMs = 2000;

}  // namespace

int GetGroupName(std::string& group, std::string& computer) {
    plat::debugOut("Start [GetGroupName]...");
    plat::ComputerNames names;
    if (plat::computerIdentity().query(names) != 0) return 1;
    group = names.group;
    computer = names.computer;
    plat::debugOut("[GetGroupName],Group=%s, Name=%s  ", group.c_str(), computer.c_str());
    return 0;
}

int ThreadFun_Wait_GetGroupName(TReportFileSet& files, TRunState& state,
                                const std::function<void()>& closeWaitDialog) {
    int result = 1;
    for (int attempt = 0; attempt < kRetries && result != 0; ++attempt) {
        result = GetGroupName(files.GroupName, files.ComputerName);
        plat::sleepMs(kRetryPauseMs);
    }
    state.NameObtained = result == 0 ? 1 : 0;
    if (closeWaitDialog) closeWaitDialog();
    // Cleared last: the caller's pump loop ends on it, and by then NameObtained is set.
    state.NameWaitRunning = 0;
    return 0;
}

int ObtainComputerName(TReportFileSet& files, TRunState& state, const TNameWaitWindow& window) {
    files.SerialNumberFile.clear();
    files.GroupName.clear();
    files.ComputerName.clear();
    if (GetGroupName(files.GroupName, files.ComputerName) == 0) return 1;

    // Set before the thread starts, as a later store could overwrite the thread's own 0 and keep
    // the pump loop running.
    state.NameWaitRunning = 1;
    state.NameObtained = 0;
    plat::Thread retry;
    if (!retry.start([&] { ThreadFun_Wait_GetGroupName(files, state, window.CloseWaitDialog); })) {
        state.NameWaitRunning = 0;
        return 0;
    }
    if (window.ShowWaitDialog) window.ShowWaitDialog();
    while (window.PumpMessages && state.NameWaitRunning == 1) window.PumpMessages();
    // The thread's lambda holds references to files, state and window, so it must end before this
    // call returns.
    retry.join();
    state.NameWaitRunning = 0;
    return state.NameObtained == 1 ? 1 : 0;
}
