// One emulated drive: a controller with its flash, kept in a folder as "drive-NN.img" (sparse)
// and "drive-NN.state". Thread-safe; commands to one drive are serialised by its own lock, so
// drives never wait for each other.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/command_log.h"
#include "emulator/controller.h"
#include "emulator/fault_plan.h"

namespace emu {

// What the host learns of a LUN when the drive enumerates.
struct LunIdentity {
    uint8_t lun = 0;
    LunKind kind = LunKind::kRemovable;
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::string vendor;     // 8 characters
    std::string product;    // 16 characters
    std::string revision;   // 4 characters
    std::string serial;     // empty when the drive reports none
};

// What a factory-new drive is: a plain one, or one of the domain family with a security area.
enum class DriveKind { kPlain, kDomain };

class Drive {
public:
    // The drive with this index in the folder; a factory-new one of the kind when the folder has
    // none. nullptr when its files cannot be read or made.
    static std::unique_ptr<Drive> open(const std::string& folder, int index, DriveKind kind = DriveKind::kPlain);

    int index() const { return index_; }

    // One command to a LUN of the plug it was opened on (see plugId). A drive that was
    // pulled or replugged since, or a LUN that was ejected, fails with ENODEV.
    Reply execute(uint8_t lun, uint64_t plugId, const plat::storage::Command& command);

    bool attached() const;
    uint64_t plugId() const;                 // changes at every plug
    std::vector<uint8_t> presentLuns() const;
    std::optional<LunIdentity> identity(uint8_t lun) const;

    // Takes the drive away, or plugs it in again (the LUN split then follows "INFO").
    void pull();
    void replug();
    // Called with the drive's index, without the drive's lock, whenever LUNs come or go.
    void setPresenceListener(std::function<void(int)> listener);

    void setWriteProtect(bool on);
    // Changes what the drive keeps (pages, information block, flash ID, chip enables, inquiry
    // signature, status code byte) and saves it; what a plug latches follows at the next plug.
    void adjust(const std::function<void(DriveState&)>& change);
    // The same with the flash at hand, e.g. to change a sector of the hidden area.
    void adjust(const std::function<void(DriveState&, FlashImage&)>& change);
    void addFault(const Fault& fault);
    void clearFaults();
    std::vector<LogEntry> log() const;
    void clearLog();
    DriveState state() const;
    // The key of the drive's last secure session (zero before one), for tests to compare.
    std::array<uint8_t, proto::sec::kSessionKeyLength> sessionKey() const;

private:
    explicit Drive(int index);
    void run(const Request& r, Reply& reply, const std::optional<Fault>& fault);
    bool saveIfChanged();
    void plugInLocked();
    void notify(bool changed);

    const int index_;
    StateFile stateFile_;
    mutable std::mutex lock_;
    Controller controller_;
    bool attached_ = false;
    uint64_t plugId_ = 0;
    FaultPlan faults_;
    CommandLog log_;
    std::function<void(int)> listener_;
};

}  // namespace emu
