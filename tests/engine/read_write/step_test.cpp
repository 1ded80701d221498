/*
 * Drives the sequencer's whole read/write step, from the checks ahead of the sector test to its
 * second try. The fixture supplies an initialised slot, an emulated drive with a command log and a
 * virtual clock. Tests change one condition, call TestReadWrite and compare the return value,
 * ErrCode, TestItem and the logged writes.
 */
#include "tests/engine/read_write/read_write_fixture.h"

namespace {

using namespace rwtest;

TEST_F(ReadWriteOnDrive, AStepThatPassesRunsTheBuildsTestAndLeavesTheDataInPlace) {
    const auto regions = QCBuild ? HeadTailRegions(capacity()) : DieBoundaryRegions(slot());
    for (Content content : {Content::kOwnBytes, Content::kSomeUniform}) {
        fillRegions(regions, content);
        // Filling the regions writes to the same sectors, so without this the log would show them
        // as written even if the step did nothing.
        drive().clearLog();
        EXPECT_EQ(sequencer_->TestReadWrite(0), 0) << "ErrCode " << slot().ErrCode;
        EXPECT_EQ(slot().ErrCode, 0);
        EXPECT_EQ(slot().TestItem, TEST_ITEM_FLASH_READWRITE);
        std::set<uint32_t> expected;
        for (const TTestRegion& r : regions)
            for (uint32_t s = r.First; s < r.End; s += kChunk) expected.insert(s);
        // Equality, not inclusion: a successful write starting at any other sector fails the test
        // too.
        EXPECT_EQ(writtenSectors(), expected);
        expectRegionsHold(regions, "after the test");
        EXPECT_EQ(sequencer_->SectorsPerBlock, 1u);
    }
}

TEST_F(ReadWriteOnDrive, TheStepTriesTheSectorTestTwice) {
    struct Case {
        const char* what;
        int times;  // failing pattern writes from the first
        int result;
    } cases[] = {
        {"the first test fails, the second passes: the error stays in the slot", 1, 0},
        {"both fail", 0, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drive().clearFaults();
        drive().addFault(fault(emu::FaultKind::kTransport, kWrite10, 1, c.times));
        slot().ErrCode = 0;
        // The clock runs on from case to case, so the wait of at least one second is measured as a
        // difference.
        uint64_t slept = clock_.sleptMs();
        EXPECT_EQ(sequencer_->TestReadWrite(0), c.result);
        // Holds for both rows: a passing second try returns 0 but does not clear the first one's
        // error.
        EXPECT_EQ(slot().ErrCode, 3170);
        EXPECT_GE(clock_.sleptMs() - slept, 1000u);
    }
}

TEST_F(ReadWriteOnDrive, ChecksBeforeTheSectorTest) {
    struct Case {
        const char* what;
        std::function<void(ReadWriteOnDrive&)> arrange;
        int result;
        uint16_t errCode;
        bool written;
        // Comes last so that rows can omit it; the LUN index case alone sets it.
        uint8_t lun = 0;
    } cases[] = {
        {"a LUN index above 7", [](ReadWriteOnDrive&) {}, 1, 3002, false, 8},
        {"a capacity above the flash", [](ReadWriteOnDrive& t) { t.slot().FlashCapacity -= 1; }, 6, 3175, false},
        {"no medium",
         [](ReadWriteOnDrive& t) {
             emu::Fault f = fault(emu::FaultKind::kStatus, 0x00, 1, 0);
             f.sense = {0x02, 0x3A, 0x00};
             t.drive().addFault(f);
         },
         2, 3014, false},
        {"a unit attention", [](ReadWriteOnDrive& t) {
             emu::Fault f = fault(emu::FaultKind::kStatus, 0x00, 1, 0);
             // Sense key 6 with code 28 announces a possible medium change. Repeated without end,
             // it cannot be cleared by asking again.
             f.sense = {0x06, 0x28, 0x00};
             t.drive().addFault(f);
         },
         3, 3015, false},
        {"READ CAPACITY keeps failing", [](ReadWriteOnDrive& t) { t.drive().addFault(fault(emu::FaultKind::kTransport, 0x25, 1, 0)); },
         5, 3175, false},
        {"an unknown drive type", [](ReadWriteOnDrive& t) { t.slot().DriveTypes[0] = 0; }, 7, 3176, false},
        {"a CD-ROM LUN", [](ReadWriteOnDrive& t) { t.slot().DriveTypes[0] = 5; }, 0, 0, false},
        {"the test switched off", [](ReadWriteOnDrive& t) { t.writeParameters("[Configuration]\nTestReadWrite=0\n"); },
         0, 0, false},
        {"the firmware's no-test mark", [](ReadWriteOnDrive& t) { t.slot().InfoBuffer[311] = 0xBC; }, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases alter the slot, the drive's faults or the parameter file, so each gets a fresh set
        // of all three.
        TearDown();
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(sequencer_->TestReadWrite(c.lun), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        // The item is recorded even when a check ends the step early or the test is skipped.
        EXPECT_EQ(slot().TestItem, TEST_ITEM_FLASH_READWRITE);
        EXPECT_EQ(!writtenSectors().empty(), c.written);
    }
}

}  // namespace
