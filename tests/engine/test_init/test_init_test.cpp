#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "app/records/globals.h"
#include "engine/on_start_a.h"
#include "platform/storage/emu/emulator_backend.h"
#include "platform/sys/clock.h"

namespace {

namespace fs = std::filesystem;

// A check condition with this sense on every command of the opcode.
emu::Fault statusOn(uint8_t opcode, emu::SenseCode sense = {0x04, 0x44, 0x00}) {
    emu::Fault f;
    f.opcode = opcode;
    f.times = 0;
    f.sense = sense;
    return f;
}

emu::Fault pulledAt(uint8_t opcode) {
    emu::Fault f;
    f.kind = emu::FaultKind::kPull;
    f.opcode = opcode;
    return f;
}

// One emulated drive, factory-new, in slot 0 with all its letters; a QC parameter setting.
class TestInitOnDrive : public ::testing::Test {
public:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "txk-init-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        auto backend = std::make_unique<plat::storage::EmulatorBackend>((dir_ / "drives").string(), 1);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
        ParameterData.Reset();
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        ParameterData.TestOptions.Mode = 3;
        ParameterData.FC1 = 0x02;  // what a factory-new drive reports
        ParameterData.FC2 = 0x01;
        std::ofstream(dir_ / "p.ini") << "[Misc]\n";
        fillSlot();
    }
    void TearDown() override {
        plat::storage::installBackend(nullptr);
        fs::remove_all(dir_);
    }
    void fillSlot() {
        SlotTable.Reset();
        TSlotData& rec = SlotTable.Slots[0];
        rec.SlotIndex = 0;
        uint32_t mask = plat::storage::backend().presentLetters();
        for (char c = 'A'; c <= 'Z'; ++c)
            if (mask & plat::storage::letterBit(c)) rec.DriveLetters[rec.LetterCount++] = static_cast<uint8_t>(c);
    }
    void writeParameters(const std::string& text) { std::ofstream(dir_ / "p.ini") << text; }
    void strike(const emu::Fault& fault) { emulator_->farm().drive(0).addFault(fault); }
    int runInit(uint8_t qc = 1) {
        COnStart_A sequencer(0, qc);
        sequencer.Options = ParameterData.TestOptions;
        sequencer.LoadTestSettings();
        int result = sequencer.TestInit();
        sectorsPerBlock_ = sequencer.SectorsPerBlock;
        return result;
    }

    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    fs::path dir_;
    plat::storage::EmulatorBackend* emulator_ = nullptr;
    uint32_t sectorsPerBlock_ = 0;
};

TEST_F(TestInitOnDrive, AFactoryNewDrivePassesAndFillsTheSlot) {
    ASSERT_GE(SlotTable.Slots[0].LetterCount, 1);
    int result = runInit();
    EXPECT_EQ(result, 0) << "ErrCode " << SlotTable.Slots[0].ErrCode;
    const TSlotData& rec = SlotTable.Slots[0];
    EXPECT_EQ(rec.RdPage[0], 0xA5);
    EXPECT_NE(rec.ChipSizeMB, 0u);
    EXPECT_NE(rec.FlashCapacity, 0u);
    EXPECT_EQ(sectorsPerBlock_, 1u);
    EXPECT_EQ(rec.TestItem, TEST_ITEM_INITIATION);
}

struct Refusal {
    const char* what;
    std::function<void(TestInitOnDrive&)> arrange;
    int result;
    uint16_t errCode;
};

TEST_F(TestInitOnDrive, Refusals) {
    const Refusal cases[] = {
        {"READ CAPACITY fails: no error code",
         [](TestInitOnDrive& t) { t.strike(statusOn(0x25)); }, 2, 0},
        {"the drive is gone by TEST UNIT READY",
         [](TestInitOnDrive& t) { t.strike(pulledAt(0x00)); }, 8, 3015},
        {"no medium",
         [](TestInitOnDrive& t) { t.strike(statusOn(0x00, {0x02, 0x3A, 0x00})); }, 8, 3014},
        {"flash type differs from the parameter file",
         [](TestInitOnDrive&) { ParameterData.FC1 = 0x03; }, 3, 3013},
        {"a target mode the sequences do not know",
         [](TestInitOnDrive&) { ParameterData.TestOptions.Mode = 0x05; }, 11, 3022},
        {"a fingerprint setting for a mode without the sensor",
         [](TestInitOnDrive& t) { t.writeParameters("[Configuration]\nFingerPrint Sensor=1\n"); }, 13, 3040},
    };
    TearDown();  // every case gets a factory-new drive of its own
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(runInit(), c.result);
        EXPECT_EQ(SlotTable.Slots[0].ErrCode, c.errCode);
        TearDown();
    }
    SetUp();
}

TEST_F(TestInitOnDrive, FlashSizeAndCountAreComparedWithTheParameterFile) {
    ASSERT_EQ(runInit(), 0);
    COnStart_A sequencer(0, 1);
    const TFlashDetail& flash = SlotTable.Slots[0].FlashDetail;
    struct Case {
        uint16_t size, pieces;
        int result;
        uint16_t errCode;
    } cases[] = {
        {0, 0, 0, 0},
        {static_cast<uint16_t>(flash.ChipSizeMB), flash.ChipEnables, 0, 0},
        {static_cast<uint16_t>(flash.ChipSizeMB * 2), 0, 1, 3050},
        {0, static_cast<uint16_t>(flash.ChipEnables + 1), 2, 3051},
    };
    for (const auto& c : cases) {
        ParameterData.FlashSize = c.size;
        ParameterData.FlashPieces = c.pieces;
        SlotTable.Slots[0].ErrCode = 0;
        EXPECT_EQ(sequencer.TestCheckFlash(), c.result) << c.size << " MB x " << c.pieces;
        EXPECT_EQ(SlotTable.Slots[0].ErrCode, c.errCode);
    }
}

}  // namespace
