// The shell's "open" of a file, as the Eject button uses it: the file is started and not waited
// for. Linux runs no batch files, so the one batch file the program writes for ejecting,
// "EjectDrv.bat", is carried out here: for each drive letter among its arguments it flushes the
// file-system buffers, dismounts the volume and ejects the device through the storage backend, on
// a thread of its own as the console window would run. The batch file's closing lines
// ("Eject Result :", the rule, then "OK" or the failure line) go to the standard output. Any
// other file is refused: nothing named by outside input is ever run.
#pragma once

#include <string>

namespace plat::shell {

inline constexpr const char* kEjectBatchName = "EjectDrv.bat";

// True when the file was started. parameters are the batch file's arguments as one text: the
// first word is kept aside (the result-file path), every further word is one drive letter.
bool openFile(const std::string& path, const std::string& parameters);

// Waits until every file started so far has finished (tests, and the end of the program).
void waitForStarted();

// The outcome of the last finished eject batch: true when every drive was ejected.
bool lastEjectSucceeded();

}  // namespace plat::shell
