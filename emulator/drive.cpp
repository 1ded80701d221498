/*
 * Runs one emulated drive: opens its files, serialises its commands and reports when LUNs come or
 * go. execute checks and logs a command, and run applies a planned fault or hands the command to
 * runCommand. Handlers ask for follow-up work through the controller's flags stateChanged,
 * replugRequested and presenceChanged, which are cleared here when they are acted on.
 * plugInLocked, run and saveIfChanged expect lock_ to be held, except in open, where no one else
 * has the drive yet; notify takes the lock itself and must be called without it.
 */
#include "emulator/drive.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "device/byte_order.h"
#include "emulator/commands.h"
#include "emulator/factory.h"
#include "emulator/security_domain.h"
#include "emulator/transfer_count.h"

namespace emu {
namespace {

using plat::storage::Command;

// Shared by all drives, so no two plugs in the process get the same number. It is atomic because
// each drive holds only its own lock.
std::atomic<uint64_t> nextPlugId{1};

std::string fileName(const std::string& folder, int index, const char* suffix) {
    char name[32];
    // Index 3 with the suffix "state" gives "drive-03.state".
    std::snprintf(name, sizeof name, "drive-%02d.%s", index, suffix);
    return (std::filesystem::path(folder) / name).string();
}

// Runs before anything is copied: execute puts the CDB into the fixed array of a log entry, so its
// length must be bounded first. A null buffer passes only with length 0.
bool refused(const Command& c) {
    return c.cdbLength == 0 || c.cdbLength > plat::storage::kMaxCdbLength || !c.cdb ||
           c.length > plat::storage::kMaxTransfer || c.direction < plat::storage::kDataOut ||
           c.direction > plat::storage::kNoData || (c.length > 0 && !c.buffer);
}

std::string text(const Page& page, uint32_t at, size_t width) {
    return std::string(reinterpret_cast<const char*>(page.data() + at), width);
}

}  // namespace

Drive::Drive(int index) : index_(index) {}

std::unique_ptr<Drive> Drive::open(const std::string& folder, int index, DriveKind kind) {
    std::unique_ptr<Drive> drive(new Drive(index));
    const std::string statePath = fileName(folder, index, "state");
    Controller& c = drive->controller_;
    // Asked before the open, since afterwards the file of a new drive may exist as well.
    const bool kept = std::filesystem::exists(statePath);
    if (!drive->stateFile_.open(statePath)) return nullptr;
    if (kept) {
        auto state = drive->stateFile_.load();
        // A kept state that cannot be loaded fails the open; it is not replaced by a factory-new
        // one, which would lose the drive's contents. For a kept drive the kind has no effect.
        if (!state) return nullptr;
        c.state = *state;
    } else {
        c.state = factoryNewState(index);
        if (kind == DriveKind::kDomain) makeDomainDrive(c.state);
        if (!drive->stateFile_.save(c.state)) return nullptr;
    }
    // The image is sized from the state, so the state must be loaded or made first.
    if (!c.image.open(fileName(folder, index, "img"), c.state.physicalSectors())) return nullptr;
    drive->plugInLocked();
    return drive;
}

void Drive::plugInLocked() {
    controller_.plugIn();
    attached_ = true;
    // The new number makes execute turn away callers that still hold the one of an earlier plug.
    plugId_ = nextPlugId++;
    saveIfChanged();
}

Reply Drive::execute(uint8_t lun, uint64_t plugId, const Command& command) {
    Reply reply;
    if (refused(command)) {
        reply.transportError = plat::storage::kErrorInvalid;
        return reply;
    }
    // Carried out of the locked block, because the listener may be called only after the lock is
    // released.
    bool changed;
    {
        std::lock_guard guard(lock_);
        Controller& c = controller_;
        // Commands turned away here, like the refused ones above, do not reach the log and use up
        // no fault.
        if (!attached_ || plugId != plugId_ || lun >= c.luns.size() || c.luns[lun].ejected) {
            reply.transportError = plat::storage::kErrorNoDevice;
            return reply;
        }
        LogEntry entry;
        entry.lun = lun;
        std::memcpy(entry.cdb.data(), command.cdb, command.cdbLength);
        entry.cdbLength = command.cdbLength;
        entry.direction = command.direction;
        entry.length = command.length;
        entry.timeoutSeconds = command.timeoutSeconds;
        // The request points at the CDB copy in the log entry, so the handler sees the same bytes
        // that are logged.
        Request r{lun, entry.cdb.data(), command.cdbLength, command.direction,
                  static_cast<uint8_t*>(command.buffer), command.length};
        run(r, reply, faults_.strike(entry.cdb.data(), lun));
        entry.transportError = reply.transportError;
        entry.status = reply.status;
        entry.transferred = reply.transferred;
        log_.add(entry);
        countTransfer(entry.direction, entry.transferred);
        // The replug waits until the command has run and is logged. The caller still gets this
        // command's reply; its next command with the old plug number fails with kErrorNoDevice.
        if (c.replugRequested) {
            c.replugRequested = false;
            plugInLocked();
            c.presenceChanged = true;
        }
        changed = c.presenceChanged;
        c.presenceChanged = false;
    }
    notify(changed);
    return reply;
}

void Drive::run(const Request& r, Reply& reply, const std::optional<Fault>& fault) {
    Controller& c = controller_;
    // A pull or transport fault ends the command before any handler sees it, so the drive's data
    // and settings stay as they were.
    if (fault && fault->kind == FaultKind::kPull) {
        attached_ = false;
        c.presenceChanged = true;
        reply.transportError = plat::storage::kErrorNoDevice;
        return;
    }
    if (fault && fault->kind == FaultKind::kTransport) {
        reply.transportError = fault->transportError;
        return;
    }
    if (fault && fault->kind == FaultKind::kStatus) {
        // Going through fail also leaves the sense pending, so a REQUEST SENSE that follows finds
        // it as after a real error.
        if (fault->status == kStatusCheckCondition) return c.fail(r, reply, fault->sense);
        reply.status = fault->status;
        return;
    }
    bool shortReply = fault && fault->kind == FaultKind::kShortReply && r.direction == plat::storage::kDataIn;
    if (shortReply) {
        // The reply is made aside so that the bytes the drive does not send stay untouched.
        std::vector<uint8_t> aside(r.length);
        Request inner = r;
        inner.data = aside.data();
        runCommand(c, inner, reply);
        // If the handler moved 512 bytes and the fault allows 100, the host gets 100 bytes and a
        // count of 100. A fault allowing more than was moved changes nothing.
        reply.transferred = std::min(reply.transferred, fault->replyBytes);
        std::memcpy(r.data, aside.data(), reply.transferred);
    } else {
        runCommand(c, r, reply);
    }
    // Only what goes to the host: the buffer of a write is the host's, and may be shared.
    if (fault && fault->kind == FaultKind::kFlipBits && r.direction == plat::storage::kDataIn &&
        fault->flipOffset < reply.transferred)
        r.data[fault->flipOffset] ^= fault->flipMask;
    // The save stands first in the condition so that it also happens when the reply already
    // carries an error; that earlier error is then kept, not overwritten with EIO.
    if (!saveIfChanged() && reply.transportError == 0) reply.transportError = EIO;
}

bool Drive::saveIfChanged() {
    if (!controller_.stateChanged) return true;
    controller_.stateChanged = false;
    // Saving only on a change spares commands that leave the state alone, such as plain reads, a
    // file write.
    DriveTimeScope stateWork(DriveTimeScope::kRare);
    return stateFile_.save(controller_.state);
}

void Drive::notify(bool changed) {
    std::function<void(int)> listener;
    {
        std::lock_guard guard(lock_);
        // The listener is copied under the lock and called without it. It may therefore call back
        // into the drive, for example presentLuns; with the lock held that would deadlock, as
        // std::mutex is not recursive.
        listener = listener_;
    }
    if (changed && listener) listener(index_);
}

bool Drive::attached() const {
    std::lock_guard guard(lock_);
    return attached_;
}

uint64_t Drive::plugId() const {
    std::lock_guard guard(lock_);
    return plugId_;
}

std::vector<uint8_t> Drive::presentLuns() const {
    std::lock_guard guard(lock_);
    std::vector<uint8_t> luns;
    if (!attached_) return luns;
    // A LUN keeps its number when others are ejected: of three LUNs with number 1 ejected, 0 and 2
    // are returned.
    for (size_t i = 0; i < controller_.luns.size(); ++i)
        if (!controller_.luns[i].ejected) luns.push_back(static_cast<uint8_t>(i));
    return luns;
}

std::optional<LunIdentity> Drive::identity(uint8_t lun) const {
    std::lock_guard guard(lock_);
    // Ejection is not looked at here, so an ejected LUN still has an identity; presentLuns is what
    // leaves it out.
    if (!attached_ || lun >= controller_.luns.size()) return std::nullopt;
    using namespace proto::info;
    // Read from the block latched at the plug, so a changed state shows only after the next one.
    // The LUNs of a drive differ here only in number and kind.
    const Page& b = controller_.infoBlock;
    LunIdentity id;
    id.lun = lun;
    id.kind = controller_.luns[lun].layout.kind;
    id.vid = little16(b.data() + kVid);
    id.pid = little16(b.data() + kPid);
    id.vendor = text(b, kInquiryVendor, 8);
    id.product = text(b, kInquiryProduct, 16);
    id.revision = text(b, kInquiryRevision, 4);
    id.serial = readSerial(b);
    return id;
}

void Drive::pull() {
    {
        std::lock_guard guard(lock_);
        // A second pull returns early, so the listener is not told twice.
        if (!attached_) return;
        attached_ = false;
    }
    notify(true);
}

void Drive::replug() {
    {
        std::lock_guard guard(lock_);
        // Also works on an attached drive: it gets a new plug number and a new LUN split, and the
        // listener is called once.
        plugInLocked();
    }
    notify(true);
}

void Drive::setPresenceListener(std::function<void(int)> listener) {
    std::lock_guard guard(lock_);
    listener_ = std::move(listener);
}

void Drive::setWriteProtect(bool on) {
    std::lock_guard guard(lock_);
    controller_.state.writeProtect = on;
    // The flag must be set by hand, as saveIfChanged would otherwise skip the save.
    controller_.stateChanged = true;
    saveIfChanged();
}

void Drive::addFault(const Fault& fault) {
    std::lock_guard guard(lock_);
    faults_.add(fault);
}

void Drive::clearFaults() {
    std::lock_guard guard(lock_);
    faults_.clear();
}

std::vector<LogEntry> Drive::log() const {
    std::lock_guard guard(lock_);
    return log_.entries();
}

void Drive::clearLog() {
    std::lock_guard guard(lock_);
    log_.clear();
}

DriveState Drive::state() const {
    std::lock_guard guard(lock_);
    // Returns a copy made under the lock, so the caller can read it while commands go on.
    return controller_.state;
}

}  // namespace emu
