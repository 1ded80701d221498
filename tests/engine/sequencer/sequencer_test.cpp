/*
 * Drives COnStart_A through the global records it works on and reads its effects back from them.
 * The fixture points ParameterData and ReportFiles at a fresh folder and fills slot 0; a test then
 * writes its settings, builds a sequencer for that slot and calls it. Results come back in three
 * ways: the return value of RunTest, the slot's ErrCode and TestItem, and the text of the report
 * file. The cluster size functions are plain calls and are tested without the fixture.
 */
#include "engine/sequencer/on_start_a.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/globals.h"
#include "engine/sequencer/cluster_size.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF of a report line as it was written. A missing file gives an empty
// string, which is how the tests see that no report was made.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A parameter file and a report file in a fresh folder, and slot 0 holding drive E.
class Sequencer : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() / ("txk-seq-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that ended before TearDown may have left a report under the same name,
        // and the tests compare the whole file.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        ReportFiles.ReportFile = (dir_ / "Report.txt").string();
        // The slot table is global and outlives a test, so errors and test items of the previous
        // one are cleared before slot 0 is filled.
        SlotTable.Reset();
        TSlotData& slot = SlotTable.Slots[0];
        slot.SlotIndex = 0;
        slot.LetterCount = 1;
        slot.DriveLetters[0] = 'E';
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream replaces the old content and closes at the end of the statement, so the
    // text is on disk before a sequencer reads it.
    void writeParameters(const std::string& text) { std::ofstream(dir_ / "p.ini") << text; }
    std::string report() { return readAll(dir_ / "Report.txt"); }

    fs::path dir_;
    plat::RecursiveLock serialLock_, spareLock_;
};

struct EarlyRefusal {
    const char* parameters;
    uint16_t errCode;
    int result;
};

// The result tells which setting was refused, as the two LED cases share error 3039 but return 2
// and 3.
TEST_F(Sequencer, SettingsOutOfRangeAreRefusedBeforeAnyStep) {
    const EarlyRefusal cases[] = {
        {"[Configuration]\nFingerPrint Sensor=4\n", 3038, 1},
        {"[Extra]\nSparkling LED=5\n", 3039, 2},
        {"[Extra]\nIdle On LED=0xEE\n", 3039, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        writeParameters(c.parameters);
        SlotTable.Slots[0].ErrCode = 0;
        // A marker value: if it is still there after RunTest, no step has put its own test item in
        // the slot.
        SlotTable.Slots[0].TestItem = 0x77;
        COnStart_A sequencer(0, 0);
        EXPECT_EQ(sequencer.RunTest(&serialLock_, &spareLock_), c.result);
        EXPECT_EQ(SlotTable.Slots[0].ErrCode, c.errCode);
        EXPECT_EQ(SlotTable.Slots[0].TestItem, 0x77) << "refused before the run starts";
    }
    EXPECT_EQ(report(), "") << "early refusals write no report line";
}

TEST_F(Sequencer, ASlotWithoutLettersOrASerialLockIsRefused) {
    writeParameters("");
    COnStart_A withoutLock(0, 0);
    EXPECT_EQ(withoutLock.RunTest(nullptr, &spareLock_), 1);
    EXPECT_EQ(SlotTable.Slots[0].ErrCode, 3003);

    // Cleared so that the second 3003 must come from the second call.
    SlotTable.Slots[0].ErrCode = 0;
    SlotTable.Slots[0].LetterCount = 0;
    COnStart_A withoutLetters(0, 0);
    EXPECT_EQ(withoutLetters.RunTest(&serialLock_, &spareLock_), 1);
    EXPECT_EQ(SlotTable.Slots[0].ErrCode, 3003);
}

TEST_F(Sequencer, AFailedStepCarriesItsTestItemAndIsReported) {
    writeParameters("");
    SlotTable.Slots[0].ErrCode = 3300;
    COnStart_A sequencer(0, 0);
    int result = sequencer.RunTest(&serialLock_, &spareLock_);
    EXPECT_NE(result, 0) << "slot 0 has no drive behind it";
    // The failing test item stands above the low byte of the result: with test item 5 the result
    // lies between 0x0500 and 0x05FF.
    EXPECT_EQ(result >> 8, SlotTable.Slots[0].TestItem);
    EXPECT_NE(SlotTable.Slots[0].ErrCode, 0);
    EXPECT_NE(SlotTable.Slots[0].ErrCode, 3300) << "a test run clears the earlier error";
    EXPECT_NE(report(), "");
}

// Error 4050 has report code 0x1003, printed as two hex bytes with the high one first, then the
// error text and CR LF.
TEST_F(Sequencer, ReportLineNamesTheDriveTheCodeAndTheText) {
    writeParameters("");
    SlotTable.Slots[0].ErrCode = 4050;
    COnStart_A sequencer(0, 0);
    sequencer.ReportError();
    EXPECT_EQ(report(), "E: 10 03 Test Lock Error\r\n");
}

// 234 has no report code, so 0xFEED is printed and the text stays empty, leaving a blank before
// the line end. No parameter file is written here, so a line also appears when Make Report is not
// set.
TEST_F(Sequencer, AnErrorWithoutReportCodeShowsFeEd) {
    SlotTable.Slots[0].ErrCode = 234;
    COnStart_A sequencer(0, 0);
    sequencer.ReportError();
    EXPECT_EQ(report(), "E: FE ED \r\n");
}

TEST_F(Sequencer, MakeReportOffWritesNoLine) {
    writeParameters("[Misc]\nMake Report=0\n[Configuration]\nFingerPrint Sensor=9\n");
    SlotTable.Slots[0].ErrCode = 4050;
    COnStart_A sequencer(0, 0);
    sequencer.RunTest(&serialLock_, &spareLock_);
    sequencer.ReportError();
    EXPECT_EQ(report(), "");
}

// Because zero is ignored, passing on the code of a step that succeeded cannot wipe out an earlier
// error.
TEST_F(Sequencer, SetErrorIgnoresZeroAndTheLastErrorWins) {
    COnStart_A sequencer(0, 0);
    sequencer.SetError(3015);
    sequencer.SetError(0);
    EXPECT_EQ(SlotTable.Slots[0].ErrCode, 3015);
    sequencer.SetError(3014);
    EXPECT_EQ(SlotTable.Slots[0].ErrCode, 3014);
}

// A K, in either case and also after a blank, doubles the number, since 1 KB is two sectors: 4K
// gives 8. Other values are rounded up to a power of two, 3 to 4, and capped at 128. The last row
// would wrap to 2 if doubled in 32 bits, so its 128 shows that the cap holds there too.
TEST(ClusterSize, SettingInSectors) {
    struct Case {
        uint32_t number;
        const char* text;
        int32_t sectors;
    } cases[] = {
        {0, "", 0},        {4, "4", 4},         {4, "4K", 8},          {3, "3", 4},
        {64, "64K", 128},  {256, "256K", 128},  {1, "1 k", 2},         {0xFFFFFFFF, "4294967295", 128},
        {0x80000001, "2147483649K", 128},
    };
    for (const auto& c : cases) EXPECT_EQ(ClusterSizeSetting(c.number, c.text), c.sectors) << c.text;
}

// Covers three kinds of value: taken as written (MBR, capacity), limited (300 becomes 100, 5
// becomes 1) and absent from the file, where the defaults 1, 255 and 0xFF appear.
TEST_F(Sequencer, SettingsAreReadFromTheParameterFile) {
    writeParameters(
        "[Configuration]\nCluster Size=64K\nMBR=1\nQC read/write times=300\nMinimum capacity of LUN 1=77\n"
        "[Misc]\nCheck Late Bad Block=5\n");
    COnStart_A qc(0, 1);
    qc.LoadTestSettings();
    EXPECT_EQ(qc.ClusterSize, 128);
    EXPECT_EQ(qc.MbrOption, 1);
    EXPECT_EQ(qc.QcReadWriteTimes, 100);
    EXPECT_EQ(qc.MinCapacityLun1, 77u);
    EXPECT_EQ(qc.CheckLateBadBlock, 1);
    EXPECT_EQ(qc.BsVolumeLabel, 1);
    EXPECT_EQ(qc.FingerPrintSensor, 255);
    EXPECT_EQ(qc.SparklingLed, 0xFF);

    // Same file, but with 0 as the second constructor argument the read/write times stay 0.
    COnStart_A production(0, 0);
    production.LoadTestSettings();
    EXPECT_EQ(production.QcReadWriteTimes, 0);
}

TEST(ClusterSize, DefaultOfTheFlash) {
    struct Case {
        uint8_t flashParameter;
        int32_t sectors;
    } cases[] = {
        {0x00, 4}, {0x01, 8}, {0x04, 16}, {0x08, 32}, {0x50, 8}, {0x61, 16},
        {0x44, 64}, {0x78, 128}, {0xFD, 128}, {0x3E, 4},
    };
    for (const auto& c : cases) {
        // Zeroed for each case, so the result can depend on byte 396 alone.
        uint8_t info[528] = {};
        info[396] = c.flashParameter;
        // The cast prints a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(DefaultClusterSize(info), c.sectors) << int(c.flashParameter);
    }
}

}  // namespace
