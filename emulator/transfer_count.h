// The bytes the drives of this process moved to and from the host, and the CPU time they spent
// on their flash images and state files, for the demo benchmark. When TXK_EMULATOR_TRANSFERS
// names a file, the process appends one line to it as it ends: the bytes the drives sent to the
// host, the bytes they took from it, then the CPU seconds of that work.
#pragma once

#include <cstdint>

namespace emu {

// One command's data: direction kDataIn (to the host) or kDataOut (to the drive).
void countTransfer(int direction, uint32_t bytes);

// The CPU time the calling thread spends while the scope lives counts as the drives' own work:
// what a real drive does in its own hardware (its flash, its persistent state). Measured only
// when the totals are reported. Reading the thread's clock is a system call, and one pair around
// every command would add to the host side the very cost it is to leave out: of the scopes that
// come with every command, one in kSampleEvery, chosen at random so that no pattern of commands
// lines up with the choice, is timed and counts kSampleEvery times; rare ones are always timed.
class DriveTimeScope {
public:
    enum Frequency { kPerCommand, kRare };
    static constexpr uint32_t kSampleEvery = 16;

    explicit DriveTimeScope(Frequency frequency);
    ~DriveTimeScope();
    DriveTimeScope(const DriveTimeScope&) = delete;
    DriveTimeScope& operator=(const DriveTimeScope&) = delete;

private:
    int64_t start_ = -1;  // thread CPU time in nanoseconds; -1 when not measured
    uint32_t weight_ = 1;
};

}  // namespace emu
