/*
 * Keeps the table of lettered disks up to date and opens handles on them. Both the polling thread
 * and presentLetters go through refresh, which rescans, replaces the table under lock_ and then
 * publishes the differences. Lookups by letter read the table as the last scan left it, without
 * rescanning. Opening therefore checks the node against sysfs again before a handle is given out.
 */
#include "platform/storage/sg/sg_backend.h"

#include <unistd.h>

#include <chrono>


namespace plat::storage::sg {
namespace {

constexpr uint32_t kPollMs = 1000;

uint32_t maskOf(const std::vector<Lettered>& letters) {
    uint32_t mask = 0;
    for (const Lettered& l : letters) mask |= letterBit(l.letter);
    return mask;
}

// Letters that kept their drive but whose node changed: the drive was replugged between scans.
uint32_t replugged(const std::vector<Lettered>& before, const std::vector<Lettered>& after) {
    // The letter masks before and after are equal in this case, so comparing them alone would miss
    // the change.
    uint32_t mask = 0;
    for (const Lettered& a : after)
        for (const Lettered& b : before)
            if (a.letter == b.letter && a.disk.node != b.disk.node) mask |= letterBit(a.letter);
    return mask;
}

}  // namespace

SgBackend::SgBackend(std::filesystem::path sysBlock, std::filesystem::path devFolder,
                     uint32_t pollMs, SgHost host)
    : sysBlock_(std::move(sysBlock)), devFolder_(std::move(devFolder)), pollMs_(pollMs), host_(std::move(host)) {
    // The table is filled before the thread starts, so lookups work as soon as the constructor
    // returns. It starts out empty, so each letter found here is published as an arrival.
    refresh();
    poller_ = std::jthread([this](std::stop_token stop) { poll(stop); });
}

SgBackend::~SgBackend() {
    // The stop request also ends the wait in poll, so the join need not sit out the rest of the
    // interval.
    poller_.request_stop();
    poller_.join();
}

std::vector<UsbDisk> SgBackend::scanLineDisks() {
    std::vector<UsbDisk> disks = scanUsbDisks(sysBlock_);
    // Read once per scan, so that all disks are judged against the same state.
    const SystemFiles system = host_.system();
    std::erase_if(disks, [&](const UsbDisk& d) { return usedBySystem(d, system, sysBlock_); });
    return disks;
}

uint32_t SgBackend::refresh() {
    uint32_t before, after, again;
    {
        // The scan itself is under the lock too: two refreshes at once would otherwise compare
        // with the same old table and report a change twice.
        std::lock_guard guard(lock_);
        std::vector<Lettered> previous = std::move(letters_);
        letters_ = assignLetters(previous, scanLineDisks());
        before = maskOf(previous);
        after = maskOf(letters_);
        again = replugged(previous, letters_);
    }
    // Published after the guard is gone, so a listener may look up letters without deadlock. A
    // replugged letter is in both masks and is reported as removed, then as arrived.
    if (uint32_t gone = (before & ~after) | again) publish({DeviceChange::kRemoval, gone});
    if (uint32_t came = (after & ~before) | again) publish({DeviceChange::kArrival, came});
    return after;
}

void SgBackend::poll(std::stop_token stop) {
    std::unique_lock guard(pollLock_);
    while (true) {
        // The predicate is constantly false, so a spurious wake-up does not cause a scan; only the
        // time-out or a stop request ends the wait.
        pollWake_.wait_for(guard, stop, std::chrono::milliseconds(pollMs_), [] { return false; });
        if (stop.stop_requested()) return;
        refresh();
    }
}

uint32_t SgBackend::presentLetters() { return refresh(); }

std::optional<Lettered> SgBackend::find(char letter) {
    std::lock_guard guard(lock_);
    // Returns a copy, which stays valid when a later refresh replaces the table.
    for (const Lettered& l : letters_)
        if (l.letter == letter) return l;
    return std::nullopt;
}

std::optional<Identity> SgBackend::identity(char letter) {
    auto found = find(letter);
    if (!found) return std::nullopt;
    return identityOf(*found);
}

std::optional<Identity> SgBackend::physicalIdentity(int driveNumber) {
    // The numbers 0 to 22 stand for D to Z; the check also keeps the cast to char below in range.
    if (driveNumber < 0 || driveNumber > 'Z' - kFirstLetter) return std::nullopt;
    auto id = identity(static_cast<char>(kFirstLetter + driveNumber));
    // A CD-ROM has physicalDrive -1, so the number its letter would stand for is refused here.
    if (!id || id->physicalDrive != driveNumber) return std::nullopt;
    return id;
}

std::unique_ptr<Handle> SgBackend::open(const std::optional<Lettered>& found) {
    if (!found) return nullptr;
    const UsbDisk& disk = found->disk;
    const std::string path = (devFolder_ / disk.node).string();
    // Opened before the check, because the descriptor stays with its device even if the name is
    // reused afterwards.
    OpenedNode node = host_.open(path);
    if (node.fd < 0) return nullptr;
    // The node name may have gone to another disk since the search: nothing is sent to a node
    // that is not the searched disk on its USB port any more.
    const std::optional<UsbDisk> now = scanUsbDisk(sysBlock_, disk.node);
    // The device number must agree between the descriptor, the table and sysfs. Port path and
    // serial are compared as well, since a device number can be given to another disk.
    if (devNumberText(node.rdev) != disk.devNumber || !now || now->devNumber != disk.devNumber ||
        now->portPath != disk.portPath || now->serial != disk.serial) {
        ::close(node.fd);
        return nullptr;
    }
    std::vector<std::string> devNumbers = disk.partitions;
    devNumbers.push_back(disk.devNumber);
    // Asked anew at each lock or dismount, as the system may have begun to use the disk since the
    // scan. It holds this, so the backend must outlive its handles.
    auto systemUse = [this, disk] { return usedBySystem(disk, host_.system(), sysBlock_); };
    return std::make_unique<SgHandle>(node.fd, path, std::move(devNumbers), std::move(systemUse), host_.carry);
}

std::unique_ptr<Handle> SgBackend::openLetter(char letter) { return open(find(letter)); }

std::optional<std::string> SgBackend::nodeName(char letter) {
    auto found = find(letter);
    if (!found) return std::nullopt;
    return (devFolder_ / found->disk.node).string();
}

std::unique_ptr<Handle> SgBackend::openPhysical(int driveNumber) {
    if (!physicalIdentity(driveNumber)) return nullptr;
    return open(find(static_cast<char>(kFirstLetter + driveNumber)));
}

}  // namespace plat::storage::sg

namespace plat::storage {

std::unique_ptr<Backend> makeSgBackend() {
    return std::make_unique<sg::SgBackend>("/sys/block", "/dev", sg::kPollMs);
}

}  // namespace plat::storage
