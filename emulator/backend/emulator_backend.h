// The storage backend over the drives of the controller emulator. Every LUN of an attached
// drive is a letter, given from "D" on: at start in drive and LUN order, later the lowest free
// letter to each LUN that appears; a LUN keeps its letter while it is present. Disk LUNs (not
// CD-ROMs) also get physical-drive numbers from 1 the same way. The backend must outlive the
// handles it opened.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "emulator/farm.h"
#include "platform/storage/storage.h"

namespace emu {

// Makes the backend over `count` drives kept in `folder`; null when the folder is unusable.
std::unique_ptr<plat::storage::Backend> makeEmulatorBackend(const std::string& folder, int count,
                                                            DriveKind kind = DriveKind::kPlain);

class EmulatorBackend : public plat::storage::Backend {
public:
    EmulatorBackend(const std::string& folder, int count, DriveKind kind = DriveKind::kPlain);
    ~EmulatorBackend() override;

    // The drives, for tests and the operator script (replug, pull, write-protect switch).
    Farm& farm() { return farm_; }

    uint32_t presentLetters() override;
    std::optional<plat::storage::Identity> identity(char letter) override;
    std::optional<plat::storage::Identity> physicalIdentity(int driveNumber) override;
    std::unique_ptr<plat::storage::Handle> openLetter(char letter) override;
    std::unique_ptr<plat::storage::Handle> openPhysical(int driveNumber) override;
    // "emulator:<drive>:<lun>".
    std::optional<std::string> nodeName(char letter) override;
    // The identities of a drive's present LUNs in LUN order; empty while it is pulled.
    std::vector<plat::storage::Identity> driveIdentities(int drive);

    // Volume locks, by unit (drive and LUN of one plug); used by the handles.
    int lock(const void* holder, int drive, uint8_t lun);
    int unlock(const void* holder, int drive, uint8_t lun);
    void release(const void* holder);

private:
    struct Unit {
        int drive = 0;
        uint8_t lun = 0;
        uint64_t plugId = 0;
        char letter = 0;        // 0 when the letters ran out
        int physical = -1;
        LunIdentity lunIdentity;
    };

    static bool same(const Unit& a, const Unit& b) {
        return a.drive == b.drive && a.lun == b.lun && a.plugId == b.plugId;
    }
    void refresh();
    std::vector<Unit> currentUnits();
    using Units = std::vector<Unit>;
    std::optional<plat::storage::Identity> identityOf(const Units& units, const Unit& unit);
    std::unique_ptr<plat::storage::Handle> open(const Unit* unit);
    static const Unit* findLetter(const Units& units, char letter);
    static const Unit* findPhysical(const Units& units, int number);

    Farm farm_;
    // The letter table as last published, replaced whole by refresh(). Every open and query reads
    // its thread's copy of it, taken again under lock_ only when the generation has moved on, so
    // that sixteen workers opening handles never contend for a lock or a shared counter. lock_
    // also serialises the refreshes and guards the volume locks.
    const Units& units() const;

    mutable std::mutex lock_;
    std::shared_ptr<const Units> units_ = std::make_shared<const Units>();
    std::atomic<uint64_t> generation_{0};
    std::map<std::pair<int, int>, const void*> locks_;
};

}  // namespace emu
