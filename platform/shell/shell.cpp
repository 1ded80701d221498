/*
 * Carries out one kind of "open file" request, the eject batch, by sending SCSI eject commands to
 * the letters named in its parameters. Each accepted request runs on its own thread, kept in a
 * list under a lock until someone joins it. The outcome goes to standard output and to a shared
 * flag, so a caller who wants the result of its request waits for the started threads before
 * reading the flag.
 */
#include "platform/shell/shell.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/storage/storage.h"
#include "platform/sync/sync.h"

namespace plat::shell {
namespace {

constexpr uint8_t kStartStopUnit = 0x1B;  // SCSI START STOP UNIT
constexpr uint8_t kEjectMedium = 0x02;    // LoEj set, Start clear

std::mutex startedLock;
std::list<Thread> started;
// True until a batch finishes; after that it holds the result of the batch that finished last.
std::atomic<bool> lastOk{true};

// Joins what was started before the program ends, so no eject is cut short.
struct JoinAtExit {
    // Declared after the list, lock and flag, this object is destroyed before them, so the threads
    // being joined can still use them.
    ~JoinAtExit() { waitForStarted(); }
} joinAtExit;

bool endsWith(const std::string& text, const std::string& tail) {
    // The size test must come first, since the subtraction would wrap for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The eject tool's view of one letter: false when the device could not be ejected.
bool ejectLetter(const std::string& word) {
    if (word.size() != 1 || !storage::isLetter(word[0])) return false;
    ::sync();
    auto handle = storage::backend().openLetter(word[0]);
    if (!handle) return false;
    // The file data is flushed and the volume dismounted before the medium is released.
    handle->dismount();
    const uint8_t cdb[6] = {kStartStopUnit, 0, 0, 0, kEjectMedium, 0};
    storage::Command command;
    command.cdb = cdb;
    command.cdbLength = sizeof cdb;
    command.direction = storage::kNoData;
    storage::Reply reply = handle->execute(command);
    // Both must be zero: the command got through, and the device answered with SCSI status GOOD.
    return reply.transportError == 0 && reply.status == 0;
}

void runEjectBatch(const std::vector<std::string>& letters) {
    bool ok = true;
    // The call stands left of && so that later letters are still ejected after one fails.
    for (const std::string& letter : letters) ok = ejectLetter(letter) && ok;
    lastOk = ok;
    std::printf("Eject Result :\n%s\n%s\n", std::string(70, '=').c_str(),
                ok ? "OK" : "FAIL : Please click Eject Button again");
    std::fflush(stdout);
}

}  // namespace

bool openFile(const std::string& path, const std::string& parameters) {
    // Requiring a separator keeps a longer file name that merely ends in the batch name from
    // matching.
    if (!endsWith(path, std::string("\\") + kEjectBatchName) && !endsWith(path, std::string("/") + kEjectBatchName))
        return false;
    if (!fs::opensAsFile(path)) return false;
    std::vector<std::string> args = words(parameters);
    // The first word is skipped: "x E F" ejects E and F. Empty parameters give no letters, and the
    // batch then reports OK.
    std::vector<std::string> letters(args.empty() ? args.end() : args.begin() + 1, args.end());
    std::lock_guard<std::mutex> hold(startedLock);
    started.emplace_back();
    // The letters are captured by value because the thread outlives this call. The return value
    // tells whether the thread started, not whether the eject worked.
    return started.back().start([letters] { runEjectBatch(letters); });
}

void waitForStarted() {
    std::list<Thread> finishing;
    {
        std::lock_guard<std::mutex> hold(startedLock);
        // Taking the list out under the lock and joining outside it lets openFile start new
        // batches meanwhile.
        finishing.swap(started);
    }
    for (Thread& t : finishing) t.join();
}

bool lastEjectSucceeded() { return lastOk; }

}  // namespace plat::shell
