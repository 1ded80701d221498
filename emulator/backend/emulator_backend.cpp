#include "emulator/backend/emulator_backend.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "emulator/factory.h"

namespace emu {

using namespace plat::storage;

namespace {

constexpr char kFirstLetter = 'D';

// Every publication of a letter table, of any backend of the process, gets a number of its own,
// so that a thread's copy of a table can never pass for one of a later backend.
std::atomic<uint64_t> publications{0};

// A drive without a serial number gets an instance made up from its place, as the host's
// USB stack would for a port.
std::string generatedInstance(const std::string& folder, int drive) {
    char text[40];
    unsigned hash = static_cast<unsigned>(std::hash<std::string>{}(folder)) & 0xFFFFFFF;
    std::snprintf(text, sizeof text, "6&%x&0&%d", hash, drive + 1);
    return text;
}

uint32_t mediaTypeOf(LunKind kind) {
    // 2: a 3.5" 1.44 MB floppy medium, which the media-class query reports as floppy format.
    return kind == LunKind::kFloppy ? 2u : static_cast<uint32_t>(kMediaRemovable);
}

class EmulatorHandle : public Handle {
public:
    EmulatorHandle(EmulatorBackend& backend, Drive& drive, uint8_t lun, uint64_t plug)
        : backend_(backend), drive_(drive), lun_(lun), plug_(plug) {}
    // Only a handle that took a volume lock has one to give back: the others close without
    // touching the backend's table.
    ~EmulatorHandle() override {
        if (lockedOnce_) backend_.release(this);
    }

    Reply execute(const Command& command) override { return drive_.execute(lun_, plug_, command); }
    int lock() override {
        if (!present()) return kErrorNoDevice;
        const int result = backend_.lock(this, drive_.index(), lun_);
        lockedOnce_ = lockedOnce_ || result == 0;
        return result;
    }
    int dismount() override { return present() ? 0 : kErrorNoDevice; }
    int unlock() override { return backend_.unlock(this, drive_.index(), lun_); }

private:
    bool present() const {
        auto luns = drive_.presentLuns();
        return drive_.plugId() == plug_ && std::find(luns.begin(), luns.end(), lun_) != luns.end();
    }

    EmulatorBackend& backend_;
    Drive& drive_;
    const uint8_t lun_;
    const uint64_t plug_;
    bool lockedOnce_ = false;
};

}  // namespace

EmulatorBackend::EmulatorBackend(const std::string& folder, int count, DriveKind kind)
    : farm_(folder, count, kind) {
    refresh();
    for (int i = 0; i < farm_.count(); ++i)
        farm_.drive(i).setPresenceListener([this](int) { refresh(); });
}

EmulatorBackend::~EmulatorBackend() {
    for (int i = 0; i < farm_.count(); ++i) farm_.drive(i).setPresenceListener(nullptr);
}

std::vector<EmulatorBackend::Unit> EmulatorBackend::currentUnits() {
    std::vector<Unit> units;
    for (int i = 0; i < farm_.count(); ++i) {
        Drive& d = farm_.drive(i);
        uint64_t plug = d.plugId();
        for (uint8_t lun : d.presentLuns()) {
            auto id = d.identity(lun);
            if (id) units.push_back({i, lun, plug, 0, -1, *id});
        }
    }
    return units;
}

// Keeps the letters of the units still present, gives free ones to new units, and tells the
// listeners which letters came and went.
void EmulatorBackend::refresh() {
    DeviceChange arrival{DeviceChange::kArrival, 0}, removal{DeviceChange::kRemoval, 0};
    {
        std::lock_guard guard(lock_);
        const Units& units = *units_;
        Units next = currentUnits();
        uint32_t usedLetters = 0;
        std::vector<bool> usedNumbers(farm_.count() * 2 + 2, false);
        for (Unit& u : next) {
            auto old = std::find_if(units.begin(), units.end(), [&](const Unit& o) {
                return same(u, o);
            });
            if (old == units.end()) continue;
            u.letter = old->letter;
            u.physical = old->physical;
            if (u.letter) usedLetters |= letterBit(u.letter);
            if (u.physical > 0) usedNumbers[u.physical] = true;
        }
        for (const Unit& o : units) {
            bool gone = std::none_of(next.begin(), next.end(), [&](const Unit& u) {
                return same(u, o);
            });
            if (gone && o.letter) removal.letters |= letterBit(o.letter);
            if (gone) locks_.erase({o.drive, o.lun});
        }
        for (Unit& u : next) {
            bool fresh = std::none_of(units.begin(), units.end(), [&](const Unit& o) {
                return same(u, o);
            });
            if (!fresh) continue;
            for (char l = kFirstLetter; l <= 'Z' && !u.letter; ++l)
                if (!(usedLetters & letterBit(l))) u.letter = l;
            if (u.letter) {
                usedLetters |= letterBit(u.letter);
                arrival.letters |= letterBit(u.letter);
            }
            if (u.lunIdentity.kind == LunKind::kCdRom) continue;
            for (size_t n = 1; n < usedNumbers.size() && u.physical < 0; ++n)
                if (!usedNumbers[n]) u.physical = static_cast<int>(n);
            if (u.physical > 0) usedNumbers[u.physical] = true;
        }
        units_ = std::make_shared<const Units>(std::move(next));
        generation_.store(++publications, std::memory_order_release);
    }
    if (removal.letters) publish(removal);
    if (arrival.letters) publish(arrival);
}

// Valid until the calling thread's next call: only that thread replaces its copy.
const EmulatorBackend::Units& EmulatorBackend::units() const {
    struct Copy {
        const EmulatorBackend* backend = nullptr;
        uint64_t generation = 0;
        std::shared_ptr<const Units> units;
    };
    thread_local Copy copy;
    if (copy.backend != this || copy.generation != generation_.load(std::memory_order_acquire)) {
        std::lock_guard guard(lock_);
        copy = {this, generation_.load(std::memory_order_relaxed), units_};
    }
    return *copy.units;
}

uint32_t EmulatorBackend::presentLetters() {
    uint32_t mask = 0;
    for (const Unit& u : units())
        if (u.letter) mask |= letterBit(u.letter);
    return mask;
}

const EmulatorBackend::Unit* EmulatorBackend::findLetter(const Units& units, char letter) {
    if (!isLetter(letter)) return nullptr;
    letter = upperLetter(letter);
    for (const Unit& u : units)
        if (u.letter == letter) return &u;
    return nullptr;
}

const EmulatorBackend::Unit* EmulatorBackend::findPhysical(const Units& units, int number) {
    for (const Unit& u : units)
        if (number > 0 && u.physical == number) return &u;
    return nullptr;
}

std::optional<Identity> EmulatorBackend::identityOf(const Units& units, const Unit& u) {
    const LunIdentity& l = u.lunIdentity;
    Identity id;
    id.letter = u.letter;
    id.physicalDrive = u.physical;
    // A serial number that another attached drive reports too is ignored, as the host's USB stack
    // ignores a duplicate one: the drives stay two devices (every drive a preformat has just
    // rebuilt reports the same default serial number).
    const bool shared = std::any_of(units.begin(), units.end(), [&](const Unit& o) {
        return o.drive != u.drive && o.lunIdentity.serial == l.serial;
    });
    id.serial = shared ? std::string() : l.serial;
    id.deviceId = id.serial.empty() ? generatedInstance(farm_.folder(), u.drive) : l.serial;
    id.lun = l.lun;
    bool cd = l.kind == LunKind::kCdRom;
    id.driveType = cd ? kDriveCdRom : kDriveRemovable;
    id.mediaType = mediaTypeOf(l.kind);
    id.busType = kBusUsb;
    id.peripheralType = cd ? kPeripheralCdRom : kPeripheralDisk;
    id.vid = l.vid;
    id.pid = l.pid;
    id.vendor = l.vendor;
    id.product = l.product;
    id.revision = l.revision;
    return id;
}

std::optional<Identity> EmulatorBackend::identity(char letter) {
    const Units& current = units();
    const Unit* u = findLetter(current, letter);
    return u ? identityOf(current, *u) : std::nullopt;
}

std::optional<std::string> EmulatorBackend::nodeName(char letter) {
    const Unit* u = findLetter(units(), letter);
    if (!u) return std::nullopt;
    return "emulator:" + std::to_string(u->drive) + ":" + std::to_string(u->lun);
}

std::vector<Identity> EmulatorBackend::driveIdentities(int drive) {
    const Units& current = units();
    std::vector<Identity> ids;
    for (const Unit& u : current)
        if (u.drive == drive)
            if (auto id = identityOf(current, u)) ids.push_back(*id);
    return ids;
}

std::optional<Identity> EmulatorBackend::physicalIdentity(int number) {
    const Units& current = units();
    const Unit* u = findPhysical(current, number);
    return u ? identityOf(current, *u) : std::nullopt;
}

std::unique_ptr<Handle> EmulatorBackend::open(const Unit* u) {
    if (!u) return nullptr;
    return std::make_unique<EmulatorHandle>(*this, farm_.drive(u->drive), u->lun, u->plugId);
}

std::unique_ptr<Handle> EmulatorBackend::openLetter(char letter) {
    return open(findLetter(units(), letter));
}

std::unique_ptr<Handle> EmulatorBackend::openPhysical(int number) {
    return open(findPhysical(units(), number));
}

int EmulatorBackend::lock(const void* holder, int drive, uint8_t lun) {
    std::lock_guard guard(lock_);
    auto [it, inserted] = locks_.try_emplace({drive, lun}, holder);
    return inserted || it->second == holder ? 0 : kErrorBusy;
}

int EmulatorBackend::unlock(const void* holder, int drive, uint8_t lun) {
    std::lock_guard guard(lock_);
    auto it = locks_.find({drive, lun});
    if (it == locks_.end() || it->second != holder) return kErrorNotLocked;
    locks_.erase(it);
    return 0;
}

void EmulatorBackend::release(const void* holder) {
    std::lock_guard guard(lock_);
    std::erase_if(locks_, [holder](const auto& entry) { return entry.second == holder; });
}

std::unique_ptr<Backend> makeEmulatorBackend(const std::string& folder, int count, DriveKind kind) {
    auto backend = std::make_unique<EmulatorBackend>(folder, count, kind);
    if (backend->farm().count() != count) return nullptr;
    return backend;
}

}  // namespace emu
