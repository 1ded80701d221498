/*
 * Exercises the sector read/write test on an emulated drive, both through the sequencer's step and
 * by direct calls to the region functions. SetUp installs a one-drive backend, resets the global
 * parameters and slots and runs TestInit, so tests begin with an initialised slot and an empty
 * command log. The data tests fill the regions with known bytes, inject a fault by opcode and
 * ordinal, run the code, then check the result, ErrCode and the bytes on the drive. Those checks
 * read through the same drive, so faults are cleared first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "app/records/globals.h"
#include "device/sector_io.h"
#include "device/timing_library.h"
#include "engine/on_start_a.h"
#include "engine/read_write_test.h"
#include "engine/test_pattern.h"
#include "platform/storage/emu/emulator_backend.h"
#include "platform/sys/clock.h"
#include "variant/build_switch.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kRead10 = 0x28;
constexpr uint8_t kWrite10 = 0x2A;
// A chunk is 64 sectors of 512 bytes, or 32768 bytes, which holds exactly four copies of the
// 8192-byte pattern.
constexpr uint32_t kChunk = 64;

// nth counts from 1 among the commands with this opcode that follow the call adding the fault.
// times is the number of them that fail, and the tests pass 0 for a fault that stays.
emu::Fault fault(emu::FaultKind kind, uint8_t opcode, int nth, int times = 1) {
    emu::Fault f;
    f.kind = kind;
    f.opcode = opcode;
    f.nth = nth;
    f.times = times;
    return f;
}

// One factory-new emulated drive in slot 0, through the first test step, so the slot holds its
// pages, flash and capacity; the sequencer runs as the build runs it (QC in W6, production in W5).
class ReadWriteOnDrive : public ::testing::Test {
public:
    // Production runs refresh the flash timing of the "INFO" page before the sector test.
    static void SetUpTestSuite() { ASSERT_EQ(LoadTimingLibrary(), 0); }
    // ChecksBeforeTheSectorTest calls this again after TearDown inside one test, so all state that
    // a case can change has to be rebuilt here.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "txk-rw-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        auto backend = std::make_unique<plat::storage::EmulatorBackend>((dir_ / "drives").string(), 1);
        // Taken before the move empties backend; the installed backend is owned elsewhere and
        // emulator_ only observes it.
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
        ParameterData.Reset();
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        ParameterData.TestOptions.Mode = 3;
        ParameterData.FC1 = 0x02;
        ParameterData.FC2 = 0x01;
        ReportFiles.SerialNumberFile = (dir_ / "PC.TXT").string();
        writeParameters("[Misc]\n");
        SlotTable.Reset();
        TSlotData& rec = SlotTable.Slots[0];
        rec.SlotIndex = 0;
        uint32_t mask = plat::storage::backend().presentLetters();
        for (char c = 'A'; c <= 'Z'; ++c)
            if (mask & plat::storage::letterBit(c)) rec.DriveLetters[rec.LetterCount++] = static_cast<uint8_t>(c);
        sequencer_ = std::make_unique<COnStart_A>(0, QCBuild ? 1 : 0);
        sequencer_->Options = ParameterData.TestOptions;
        sequencer_->LoadTestSettings();
        ASSERT_EQ(sequencer_->TestInit(), 0) << "ErrCode " << slot().ErrCode;
        drive().clearLog();
    }
    void TearDown() override {
        // The sequencer goes first and the folder last, so that neither outlasts what it works on.
        sequencer_.reset();
        plat::storage::installBackend(nullptr);
        fs::remove_all(dir_);
    }
    void writeParameters(const std::string& text) { std::ofstream(dir_ / "p.ini") << text; }
    emu::Drive& drive() { return emulator_->farm().drive(0); }
    TSlotData& slot() { return SlotTable.Slots[0]; }
    uint8_t letter() { return slot().DriveLetters[0]; }
    uint32_t capacity() { return slot().FlashCapacity; }

    // Every sector of the regions gets bytes of its own, so a restore to the wrong place shows.
    void fillRegions(const std::vector<TTestRegion>& regions) {
        for (const TTestRegion& r : regions)
            for (uint32_t s = r.First; s < r.End; s += kChunk) {
                std::vector<uint8_t> data(kChunk * 512);
                // Sector n starts at 31n mod 256 and counts up: sector 0 begins 0, 1, 2 and sector
                // 1 begins 31, 32, 33.
                for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((s + i / 512) * 31 + i);
                ASSERT_EQ(NT_ReadWrite(letter(), s, kChunk, data.data(), 0, 0, 0), 0);
                original_.push_back(data);
            }
    }
    // Takes the saved chunks in the order in which fillRegions stored them, so it needs the same
    // regions in the same order. Asking for more chunks than were saved throws from at().
    void expectRegionsHold(const std::vector<TTestRegion>& regions, const char* what) {
        size_t chunk = 0;
        for (const TTestRegion& r : regions)
            for (uint32_t s = r.First; s < r.End; s += kChunk) {
                std::vector<uint8_t> data(kChunk * 512);
                ASSERT_EQ(NT_ReadWrite(letter(), s, kChunk, data.data(), 1, 0, 0), 0);
                EXPECT_EQ(data, original_.at(chunk++)) << what << ": sector " << s;
            }
    }
    // The first sectors of the pattern writes the drive saw.
    std::set<uint32_t> writtenSectors() {
        // A set keeps one entry per chunk, although the pattern and the restoring write go to the
        // same address. Command bytes 2 to 5 hold that address high byte first: 00 1F FC 00 is
        // sector 2096128.
        std::set<uint32_t> out;
        for (const auto& e : drive().log())
            if (e.cdb[0] == kWrite10 && e.status == 0 && e.transportError == 0)
                out.insert(uint32_t(e.cdb[2]) << 24 | uint32_t(e.cdb[3]) << 16 | uint32_t(e.cdb[4]) << 8 | e.cdb[5]);
        return out;
    }
    int headTail() {
        return ReadWriteHeadTail(letter(), capacity(), 1, 0, slot().FlashDetail.ChipSizeMB, 0, &slot().ErrCode,
                                 &slot(), &sectorsPerBlock_);
    }

    // Has to be declared before useClock_, whose initializer uses it; destruction runs in reverse,
    // so the scope ends before the clock does.
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    fs::path dir_;
    plat::storage::EmulatorBackend* emulator_ = nullptr;
    std::unique_ptr<COnStart_A> sequencer_;
    std::vector<std::vector<uint8_t>> original_;
    uint32_t sectorsPerBlock_ = 0;
};

TEST_F(ReadWriteOnDrive, AStepThatPassesRunsTheBuildsTestAndLeavesTheDataInPlace) {
    const auto regions = QCBuild ? HeadTailRegions(capacity()) : DieBoundaryRegions(slot());
    fillRegions(regions);
    drive().clearLog();
    EXPECT_EQ(sequencer_->TestReadWrite(0), 0) << "ErrCode " << slot().ErrCode;
    EXPECT_EQ(slot().ErrCode, 0);
    EXPECT_EQ(slot().TestItem, TEST_ITEM_FLASH_READWRITE);
    std::set<uint32_t> expected;
    for (const TTestRegion& r : regions)
        for (uint32_t s = r.First; s < r.End; s += kChunk) expected.insert(s);
    EXPECT_EQ(writtenSectors(), expected);
    expectRegionsHold(regions, "after the test");
    EXPECT_EQ(sequencer_->SectorsPerBlock, 1u);
}

TEST_F(ReadWriteOnDrive, AfterTheWritePassEveryChunkCarriesFourCopiesOfThePattern) {
    // The drive goes away at the first read of the compare pass: what the write pass left stays.
    const auto regions = HeadTailRegions(capacity());
    // Two regions of 1024 sectors make 32 chunks, each read once by the write pass, so read 33
    // opens the compare pass. With the drive gone nothing can be restored, which is why the
    // pattern is still there.
    const int writeReads = 2 * 1024 / kChunk;
    drive().addFault(fault(emu::FaultKind::kPull, kRead10, writeReads + 1));
    EXPECT_EQ(headTail(), 16);
    EXPECT_EQ(slot().ErrCode, 3170);
    drive().replug();
    // The drive may come back under another letter, so the lowest set bit names it: bit 4 gives E.
    // The mask must not be zero, for which __builtin_ctz is undefined.
    slot().DriveLetters[0] = static_cast<uint8_t>(__builtin_ctz(plat::storage::backend().presentLetters()) + 'A');
    auto pattern = FindPatternResource(kTestPatternType, kTestPatternId);
    ASSERT_EQ(pattern.size(), 8192u);
    for (const TTestRegion& r : regions)
        for (uint32_t s = r.First; s < r.End; s += kChunk) {
            std::vector<uint8_t> data(kChunk * 512);
            ASSERT_EQ(NT_ReadWrite(letter(), s, kChunk, data.data(), 1, 0, 0), 0);
            for (int copy = 0; copy < 4; ++copy)
                ASSERT_TRUE(std::equal(pattern.begin(), pattern.end(), data.begin() + copy * 8192)) << s << " " << copy;
        }
}

TEST_F(ReadWriteOnDrive, AFailingTestGivesEveryRegionItsDataBack) {
    // This gives 32 chunks, 16 per region. Pattern write 19 is thus the third chunk of the second
    // region, read 34 the second compare read, read 52 the twentieth, and write 36 the fourth
    // restoring write. That last fault strikes once, and the data can only be back if the chunk is
    // written again.
    const int chunks = 2 * 1024 / kChunk;  // per pass
    struct Case {
        const char* what;
        emu::Fault fault;
        int result;
        uint16_t errCode;
    } cases[] = {
        {"a pattern write fails in the second region",
         fault(emu::FaultKind::kTransport, kWrite10, chunks / 2 + 3), 16, 3170},
        {"a read of the write pass fails", fault(emu::FaultKind::kTransport, kRead10, 5), 16, 3170},
        {"the data read back differ", fault(emu::FaultKind::kFlipBits, kRead10, chunks + 2), 34, 3172},
        {"a read of the compare pass fails", fault(emu::FaultKind::kTransport, kRead10, chunks + 20), 16, 3170},
        {"a restoring write fails", fault(emu::FaultKind::kTransport, kWrite10, chunks + 4), 16, 3170},
    };
    const auto regions = HeadTailRegions(capacity());
    fillRegions(regions);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drive().clearFaults();
        drive().addFault(c.fault);
        slot().ErrCode = 0;
        EXPECT_EQ(headTail(), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        drive().clearFaults();
        expectRegionsHold(regions, c.what);
    }
}

TEST_F(ReadWriteOnDrive, WithoutItsPatternTheTestFailsAndTouchesNothing) {
    uint16_t err = 0;
    EXPECT_EQ(ReadWriteRegions(letter(), capacity(), 0, 1024, HeadTailRegions(capacity()), {}, &err, &sectorsPerBlock_),
              1);
    // The empty pattern is refused before the first command, as the empty log below confirms.
    EXPECT_EQ(err, 3003);
    EXPECT_TRUE(drive().log().empty());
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
        uint64_t slept = clock_.sleptMs();
        EXPECT_EQ(sequencer_->TestReadWrite(0), c.result);
        // A result of 0 still leaves 3170 from the first try, so the step has to be judged by its
        // return value and not by ErrCode.
        EXPECT_EQ(slot().ErrCode, 3170);
        EXPECT_GE(clock_.sleptMs() - slept, 1000u);
    }
}

TEST_F(ReadWriteOnDrive, ChecksBeforeTheSectorTest) {
    struct Case {
        const char* what;
        // Gets the fixture as an argument because the table is built once while the state is
        // rebuilt per case. The lambdas reach its helpers through a base reference, which works
        // because they are public.
        std::function<void(ReadWriteOnDrive&)> arrange;
        int result;
        uint16_t errCode;
        bool written;
        uint8_t lun = 0;
    } cases[] = {
        {"a LUN index above 7", [](ReadWriteOnDrive&) {}, 1, 3002, false, 8},
        {"a capacity above the flash", [](ReadWriteOnDrive& t) { t.slot().FlashCapacity -= 1; }, 6, 3175, false},
        {"no medium",
         [](ReadWriteOnDrive& t) {
             // Opcode 0x00 is TEST UNIT READY, and sense key 2 with code 3A means that no medium
             // is present. Zero times keeps that answer however often the step asks.
             emu::Fault f = fault(emu::FaultKind::kStatus, 0x00, 1, 0);
             f.sense = {0x02, 0x3A, 0x00};
             t.drive().addFault(f);
         },
         2, 3014, false},
        {"a unit attention", [](ReadWriteOnDrive& t) {
             emu::Fault f = fault(emu::FaultKind::kStatus, 0x00, 1, 0);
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
        TearDown();
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(sequencer_->TestReadWrite(c.lun), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        EXPECT_EQ(slot().TestItem, TEST_ITEM_FLASH_READWRITE);
        EXPECT_EQ(!writtenSectors().empty(), c.written);
    }
}

}  // namespace
