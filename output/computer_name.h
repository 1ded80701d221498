// The computer's name and group, obtained at start-up: every output-file name carries the
// computer name. When the first query fails, a background thread retries while the window shows
// its wait dialog; when the names cannot be obtained at all the program ends.
#pragma once

#include <functional>
#include <string>

struct TReportFileSet;
struct TRunState;

// One query: group := the workgroup, computer := the computer name. 0, or 1 when the system's
// query fails (both texts unchanged).
int GetGroupName(std::string& group, std::string& computer);

// What the main window attaches to the wait for the names; each may be empty.
struct TNameWaitWindow {
    // Shows the wait dialog ("Please Wait .....") modally; returns when it has closed.
    std::function<void()> ShowWaitDialog;
    // Called on the retry thread when it is done: makes the wait dialog close.
    std::function<void()> CloseWaitDialog;
    // Dispatches the window's waiting messages, then its idle processing; should wait briefly
    // for a message rather than return at once. Called until the retry thread is done. When
    // empty, the caller just waits for the thread.
    std::function<void()> PumpMessages;
};

// Start-up: empties files.SerialNumberFile, GroupName and ComputerName, then fills the two names:
// one query at once; when it fails, ThreadFun_Wait_GetGroupName on a thread of its own behind
// the wait dialog. Returns 1 when the names are known, 0 when they could not be obtained (the
// window then tells the operator with string 170 and ends the process with exit code 0).
int ObtainComputerName(TReportFileSet& files, TRunState& state, const TNameWaitWindow& window);

// The retry thread: up to 30 queries, each followed by 2000 ms of sleep, until one succeeds;
// state.NameObtained := 1 when the last one succeeded, else 0; then closeWaitDialog and
// state.NameWaitRunning := 0. Returns 0.
int ThreadFun_Wait_GetGroupName(TReportFileSet& files, TRunState& state,
                                const std::function<void()>& closeWaitDialog);
