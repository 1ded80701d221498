// The QC volume checks (free space, partition table, boot sector, label, file-system type) of a
// drive holding the input, on drive letter D through the device layer's sector reads, and the
// folder-size compare's walk of the drive's tree. A drive the checks refuse must leave its error
// code in the slot.
#include <cstring>
#include <memory>

#include "records/globals.h"
#include "engine/sequencer/on_start_a.h"
#include "media/folder_compare.h"
#include "platform/storage/storage.h"
#include "platform/sys/clock.h"
#include "tests/fuzz/memory_drive.h"

namespace {

constexpr char kLetter = 'D';

// READ CAPACITY(10), READ(10) and REQUEST SENSE of the drive; every other command is refused.
class DriveHandle : public plat::storage::Handle {
public:
    explicit DriveHandle(const MemoryDrive& drive) : drive_(drive) {}

    plat::storage::Reply execute(const plat::storage::Command& c) override {
        plat::storage::Reply reply;
        auto* out = static_cast<uint8_t*>(c.buffer);
        if (c.cdb[0] == 0x03) {
            reply.transferred = 0;
        } else if (c.cdb[0] == 0x25 && c.length >= 8) {
            const uint32_t last = uint32_t(drive_.sectors() - 1);
            const uint8_t answer[8] = {uint8_t(last >> 24), uint8_t(last >> 16), uint8_t(last >> 8), uint8_t(last),
                                       0, 0, 2, 0};
            std::memcpy(out, answer, 8);
            reply.transferred = 8;
        } else if (c.cdb[0] == 0x28) {
            const uint32_t lba = uint32_t(c.cdb[2]) << 24 | c.cdb[3] << 16 | c.cdb[4] << 8 | c.cdb[5];
            if (c.length % MemoryDrive::kSectorBytes == 0 &&
                drive_.read(lba, c.length / MemoryDrive::kSectorBytes, out))
                reply.transferred = c.length;
            else
                reply.status = 2;
        } else {
            reply.status = 2;
        }
        return reply;
    }
    int lock() override { return 0; }
    int dismount() override { return 0; }
    int unlock() override { return 0; }

private:
    const MemoryDrive& drive_;
};

class DriveBackend : public plat::storage::Backend {
public:
    explicit DriveBackend(const MemoryDrive& drive) : drive_(drive) {}
    uint32_t presentLetters() override { return plat::storage::letterBit(kLetter); }
    std::optional<plat::storage::Identity> identity(char) override { return std::nullopt; }
    std::optional<plat::storage::Identity> physicalIdentity(int) override { return std::nullopt; }
    std::unique_ptr<plat::storage::Handle> openLetter(char letter) override {
        return letter == kLetter ? std::make_unique<DriveHandle>(drive_) : nullptr;
    }
    std::unique_ptr<plat::storage::Handle> openPhysical(int) override { return nullptr; }

private:
    const MemoryDrive& drive_;
};

// One run of the checks, in the order of CheckVolumes, on a new slot: lock partition or not, a
// label to look for. Every refusal leaves a code.
void check(uint8_t lockPartition) {
    SlotTable.Reset();
    ParameterData.LockPartition = lockPartition;
    COnStart_A s(0, 1);
    s.LunVolumeLabel = "MY DISK";
    s.Slot->FlashCapacity = uint32_t(MemoryDrive::kSectors);
    // true when the check passed; a refusal without a code stops the fuzzer.
    auto passed = [&](int result) {
        if (result != 0 && s.Slot->ErrCode == 0) __builtin_trap();
        return result == 0;
    };
    uint32_t start = 0;
    if (!passed(s.CheckFreeSpace(kLetter, s.TargetMode)) || !passed(s.ReadPartitionTable(kLetter, start))) return;
    passed(s.CheckBootSector(kLetter, start, s.TargetMode, lockPartition));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::VirtualClock clock;
    static plat::ScopedClock useClock(clock);
    const MemoryDrive drive(data, size);
    plat::storage::installBackend(std::make_unique<DriveBackend>(drive));
    check(0);
    check(1);
    CompareFolderSize("D:", "/nonexistent");  // the walk of the drive, against no host folder
    plat::storage::installBackend(nullptr);
    return 0;
}
