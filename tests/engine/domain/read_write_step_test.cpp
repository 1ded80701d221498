// The domain sequencer's read/write step of a LUN: readiness, the capacity read and its retry,
// the LUN types that are not tested, and the sector test itself.
#include <gtest/gtest.h>

#include <functional>

#include "engine/domain/on_start.h"
#include "tests/engine/domain/domain_slot.h"

namespace {

using slotfixture::statusOn;

constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kReadCapacity = 0x25;

// The fault carries the sense bytes besides the failing status. A times of 0 strikes without end,
// as the cases that must still fail after 20 tries need.
emu::Fault senseOn(uint8_t opcode, emu::SenseCode sense, int times) {
    emu::Fault f = statusOn(opcode, {}, 1, times);
    f.sense = sense;
    return f;
}

class DomainReadWrite : public domaintest::DomainSlot {
public:
    void SetUp() override {
        DomainSlot::SetUp();
        slot().DriveTypes[0] = plat::storage::kDriveRemovable;
        slot().ChipSizeMB = 1024;
    }
    // Enters the sequencer at this one step, so the layout is copied in by hand. The log is
    // cleared first so that sentAfterCapacity() sees this run's commands alone.
    int run(uint8_t lun = 0) {
        COnStart sequencer(0, 1);
        sequencer.Layout = ParameterData.DomainLayout;
        drive().clearLog();
        return sequencer.TestReadWrite(lun);
    }
    size_t sentAfterCapacity() {
        const auto log = drive().log();
        // The log's size stands for "no capacity read found". With five commands and capacity
        // reads at 1 and 2, the result is 5 - 2 - 1 = 2. A result of 0 means either that nothing
        // followed the last read or that there was no read.
        size_t last = log.size();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].cdb[0] == kReadCapacity) last = i;
        return last == log.size() ? 0 : log.size() - last - 1;
    }
};

TEST_F(DomainReadWrite, ARemovableLunIsTestedAndPasses) {
    EXPECT_EQ(run(), 0) << slot().ErrCode;
    EXPECT_EQ(slot().TestItem, TEST_ITEM_FLASH_READWRITE);
    EXPECT_GT(sentAfterCapacity(), 2u) << "the sector test ran";
}

TEST_F(DomainReadWrite, ACdRomLunPassesAfterTheCapacityRead) {
    slot().DriveTypes[0] = plat::storage::kDriveCdRom;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(sentAfterCapacity(), 0u);
}

struct Case {
    const char* what;
    std::function<void(DomainReadWrite&)> arrange;
    uint8_t lun;
    int result;
    uint16_t errCode;
};

TEST_F(DomainReadWrite, ReadinessCapacityAndLunChecks) {
    // The sense key decides what 20 failed tries lead to: key 2 ends with 2, key 6 with 3, and key
    // 4 goes on. Nineteen failures leave the 20th try to succeed, so that case marks the edge of
    // the limit.
    const Case cases[] = {
        {"a LUN index of 8", [](DomainReadWrite&) {}, 8, 1, 3176},
        {"a LUN of no drive type", [](DomainReadWrite& t) { t.slot().DriveTypes[0] = 0; }, 0, 1, 3176},
        {"not ready after 20 tries", [](DomainReadWrite& t) { t.strike(senseOn(kTestUnitReady, {2, 0x3A, 0}, 0)); },
         0, 2, 3014},
        {"unit attention after 20 tries",
         [](DomainReadWrite& t) { t.strike(senseOn(kTestUnitReady, {6, 0x28, 0}, 0)); }, 0, 3, 3015},
        {"hardware error after 20 tries goes on to the capacity read",
         [](DomainReadWrite& t) { t.strike(senseOn(kTestUnitReady, {4, 0x44, 0}, 20)); }, 0, 0, 0},
        {"ready at the 20th try", [](DomainReadWrite& t) { t.strike(senseOn(kTestUnitReady, {2, 0x04, 0}, 19)); }, 0,
         0, 0},
        {"READ CAPACITY refused once", [](DomainReadWrite& t) { t.strike(statusOn(kReadCapacity)); }, 0, 0, 0},
        {"READ CAPACITY refused twice", [](DomainReadWrite& t) { t.strike(statusOn(kReadCapacity, {}, 1, 2)); }, 0,
         1, 3175},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An endless fault of the case before would otherwise strike here too.
        drive().clearFaults();
        slot().DriveTypes[0] = plat::storage::kDriveCdRom;  // the checks, not the sector test
        slot().ErrCode = 0;
        // Runs after the resets, because one case overwrites the drive type set above.
        c.arrange(*this);
        EXPECT_EQ(run(c.lun), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
    }
}

}  // namespace
