// Faults a test plans for a drive: each matches commands by operation code (and sub-operation
// and LUN when given) and strikes the nth matching command, and the following ones if asked.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "emulator/sense.h"

namespace emu {

enum class FaultKind {
    kStatus,      // the command is not run; the drive answers status (and sense)
    kTransport,   // the command is not run; the request fails with transportError
    kShortReply,  // the command runs; only replyBytes of its data-in reach the host
    kFlipBits,    // the command runs; data-in byte flipOffset is XORed with flipMask
    kPull,        // the drive is pulled before the command; the request fails (ENODEV)
};

struct Fault {
    FaultKind kind = FaultKind::kStatus;
    std::optional<uint8_t> opcode;      // CDB byte 0; any command when absent
    std::optional<uint8_t> subcode;     // CDB byte 1
    std::optional<uint8_t> lun;
    int nth = 1;                        // 1 = the next matching command
    int times = 1;                      // matching commands struck from the nth on; 0 = all
    uint8_t status = kStatusCheckCondition;
    SenseCode sense{0x04, 0x44, 0x00};  // hardware error, internal target failure
    int transportError = EIO;
    uint32_t replyBytes = 0;
    uint32_t flipOffset = 0;
    uint8_t flipMask = 0x01;
};

class FaultPlan {
public:
    void add(const Fault& fault) { entries_.push_back({fault, 0}); }
    void clear() { entries_.clear(); }
    // Counts the command against every fault it matches; the first fault that strikes it.
    std::optional<Fault> strike(const uint8_t* cdb, uint8_t lun);

private:
    struct Entry {
        Fault fault;
        int seen = 0;
    };
    std::vector<Entry> entries_;
};

}  // namespace emu
