/*
 * Runs TestInit on an emulated drive in slot 0 and checks both its return value and the ErrCode
 * left in the slot's record. A factory-new drive has to pass; after that each refusal is provoked
 * by one fault or one changed setting. The tests steer the sequencer through the global
 * ParameterData and read its findings from SlotTable. The flash comparison is called by itself,
 * after a passing run has filled in the flash details.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/sequencer/on_start_a.h"
#include "tests/support/emulated_slot.h"

namespace {

using slotfixture::faultOn;
using slotfixture::statusOn;

// A check condition with this sense on every command of the opcode.
emu::Fault statusWithSense(uint8_t opcode, emu::SenseCode sense) {
    emu::Fault f = statusOn(opcode, {}, 1, 0);
    f.sense = sense;
    return f;
}

// The slot's drive with a QC parameter setting.
class TestInitOnDrive : public slotfixture::EmulatedSlot {
public:
    void SetUp() override {
        EmulatedSlot::SetUp();
        ParameterData.TestOptions.Mode = 3;
        ParameterData.FC1 = 0x02;  // what a factory-new drive reports
        ParameterData.FC2 = 0x01;
    }
    int runInit(uint8_t qc = 1) {
        COnStart_A sequencer(0, qc);
        // The options are copied from ParameterData at each run, so a mode that a case changes
        // after SetUp still reaches the sequencer.
        sequencer.Options = ParameterData.TestOptions;
        sequencer.LoadTestSettings();
        int result = sequencer.TestInit();
        // The sequencer ends with this call, so the value is kept for the test to read.
        sectorsPerBlock_ = sequencer.SectorsPerBlock;
        return result;
    }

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

// One way to make TestInit refuse: arrange runs after SetUp and before the run, result is the
// return value and errCode the slot's code.
struct Refusal {
    const char* what;
    std::function<void(TestInitOnDrive&)> arrange;
    int result;
    uint16_t errCode;
};

TEST_F(TestInitOnDrive, Refusals) {
    const Refusal cases[] = {
        {"READ CAPACITY fails (the read/write test's capacity error)",
         [](TestInitOnDrive& t) { t.strike(statusOn(0x25, {}, 1, 0)); }, 2, 3175},
        {"every INQUIRY refused (no host could use the drive)",
         [](TestInitOnDrive& t) { t.strike(statusOn(0x12, {}, 1, 0)); }, 2, 3177},
        {"the drive is gone by TEST UNIT READY",
         [](TestInitOnDrive& t) { t.strike(faultOn(emu::FaultKind::kPull, 0x00)); }, 8, 3015},
        {"no medium",
         [](TestInitOnDrive& t) { t.strike(statusWithSense(0x00, {0x02, 0x3A, 0x00})); }, 8, 3014},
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
    // The framework calls TearDown once more after the body, so it needs a drive that is set up.
    SetUp();
}

TEST_F(TestInitOnDrive, FlashSizeAndCountAreComparedWithTheParameterFile) {
    ASSERT_EQ(runInit(), 0);
    COnStart_A sequencer(0, 1);
    const TFlashDetail& flash = SlotTable.Slots[0].FlashDetail;
    // A setting of 0 is not compared: the third row doubles only the size and gets 3050, the
    // fourth raises only the count by one and gets 3051.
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
        // Cleared so that a code from the previous row cannot pass for this one's.
        SlotTable.Slots[0].ErrCode = 0;
        EXPECT_EQ(sequencer.TestCheckFlash(), c.result) << c.size << " MB x " << c.pieces;
        EXPECT_EQ(SlotTable.Slots[0].ErrCode, c.errCode);
    }
}

}  // namespace
