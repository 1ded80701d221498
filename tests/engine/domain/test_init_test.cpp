// The first step of the domain sequencer on an emulated domain drive: the pages and record it
// reads, the checks that refuse a drive or a parameter set, and the public part of layout mode 8.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "device/byte_order.h"
#include "engine/domain/on_start.h"
#include "tests/engine/domain/domain_slot.h"

namespace {

using slotfixture::statusOn;

class DomainTestInit : public domaintest::DomainSlot {
public:
    // Repeats by hand what has to come before the first step: the settings are loaded and the
    // layout copied into the sequencer. The results are copied out because the sequencer ends with
    // this call.
    int runInit(uint8_t qc) {
        COnStart sequencer(0, qc);
        sequencer.LoadTestSettings();
        sequencer.Layout = ParameterData.DomainLayout;
        const int result = sequencer.TestInit();
        capacity_ = sequencer.DeviceCapacity;
        unit_ = sequencer.UnitSectors;
        blockCount_ = sequencer.BlockCount;
        sectorsPerBlock_ = sequencer.SectorsPerBlock;
        table_ = sequencer.ConfigTable;
        return result;
    }
    uint32_t capacity_ = 0, unit_ = 0, blockCount_ = 0, sectorsPerBlock_ = 0;
    TMatTable table_{};
};

TEST_F(DomainTestInit, ProductionTakesTheRecordInForceAndBuildsTheLayoutsRecord) {
    ASSERT_EQ(runInit(0), 0) << "ErrCode " << slot().ErrCode;
    const emu::Page record = page(proto::kPageIf2r);
    EXPECT_EQ(capacity_, big32(record.data() + proto::record::kTotalSectors));
    EXPECT_EQ(unit_, big16(record.data() + proto::record::kUnitSectors));
    EXPECT_NE(blockCount_, 0u);
    EXPECT_EQ(sectorsPerBlock_, 1u);
    EXPECT_EQ(slot().TestItem, TEST_ITEM_INITIATION);
    EXPECT_EQ(table_.Marker, 'd');
    // The two domains and the free sectors must add up to the whole capacity, with no sector lost
    // or counted twice.
    EXPECT_EQ(table_.DomainSizes[1] + table_.DomainSizes[0] + table_.FreeSectors, capacity_);
    EXPECT_EQ(std::memcmp(slot().InfoBuffer, page(proto::kPageInfo).data(), 512), 0);
    // The second 512 bytes of the copy buffer hold this page, so the offset is part of what is
    // checked.
    EXPECT_EQ(std::memcmp(slot().InfoBufferCopy + 512, page(proto::kPageIf2f).data(), 512), 0);
    EXPECT_EQ(slot().FlashCapacity, 0u) << "the record in force gives the capacity";
    EXPECT_EQ(slot().DriveTypes[0], plat::storage::kDriveRemovable);
}

TEST_F(DomainTestInit, QcBuildsNoRecord) {
    ASSERT_EQ(runInit(1), 0) << "ErrCode " << slot().ErrCode;
    // The marker is 'd' after a production run. Here it keeps the value 0, which shows that no
    // table was built.
    EXPECT_EQ(table_.Marker, 0);
}

struct Refusal {
    const char* what;
    std::function<void(DomainTestInit&)> arrange;
    uint8_t qc;
    // This is the step's bare result. The full entry puts the test item above it, so 11 here is
    // 0x100B there.
    int result;
    uint16_t errCode;
};

TEST_F(DomainTestInit, Refusals) {
    // One result can cover several causes: 10 stands for a bad unit as well as for a "NO INFO"
    // page, and 9 for both layout refusals. The refused READ CAPACITY is the case that leaves
    // ErrCode at 0.
    const Refusal cases[] = {
        {"layout mode 0 (the reset layout)", [](DomainTestInit&) { ParameterData.DomainLayout.Mode = 0; }, 0, 11,
         3022},
        {"a layout mode of the first sequencer", [](DomainTestInit&) { ParameterData.DomainLayout.Mode = 4; }, 1,
         11, 3022},
        {"AES on without an AES mode",
         [](DomainTestInit&) {
             ParameterData.AesEnable = 1;
             ParameterData.AesMode = 0;
         },
         0, 7, 3200},
        {"an AES mode with AES off",
         [](DomainTestInit&) {
             ParameterData.AesEnable = 0xFF;
             ParameterData.AesMode = 2;
         },
         1, 7, 3200},
        {"a unit of 24 sectors",
         [](DomainTestInit& t) {
             t.changePage(proto::kPageIf2r, [](uint8_t* p) { putBig16(p + proto::record::kUnitSectors, 24); });
         },
         0, 10, 3034},
        {"an \"INFO\" page of \"NO INFO\"",
         [](DomainTestInit& t) { t.changePage(proto::kPageInfo, [](uint8_t* p) { std::memcpy(p, "NO INFO", 7); }); },
         1, 10, 3034},
        {"flash type bytes of another drive", [](DomainTestInit&) { ParameterData.FC2 = 1; }, 0, 3, 3013},
        {"a layout without domains", [](DomainTestInit&) { ParameterData.DomainLayout.DomainCount = 0; }, 0, 9,
         3201},
        {"domain 1 too small for the public part of mode 8",
         [](DomainTestInit&) {
             ParameterData.DomainLayout.Mode = 8;
             ParameterData.DomainLayout.DomainSectors[1] = 1024;  // below the reserve of 2048
             // Asks for the rest of the drive, but 1024 sectors less the reserve of 2048 leave
             // nothing to give.
             ParameterData.DomainLayout.DomainSectors[2] = 999999999;
         },
         0, 9, 3201},
        {"READ CAPACITY refused (no id)", [](DomainTestInit& t) { t.strike(statusOn(0x25, {}, 1, 0)); }, 0, 2, 0},
    };
    TearDown();  // every case gets a drive of its own
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(runInit(c.qc), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        EXPECT_EQ(slot().TestItem, TEST_ITEM_INITIATION);
        TearDown();
    }
    // Leaves a fixture in place for the framework's own TearDown.
    SetUp();
}

// Descriptor length (byte 96) and its UTF-16 characters from byte 98.
void putSerial(uint8_t* info, uint8_t length, const std::string& text) {
    // A non-zero byte 16 says that the page has a serial. The last part of the serial test clears
    // it and expects an empty text.
    info[16] = 1;
    info[96] = length;
    for (size_t i = 0; i < text.size(); ++i) {
        // Low byte first, two bytes a character: character 0 goes to bytes 98 and 99, character 12
        // to 122 and 123.
        info[98 + 2 * i] = static_cast<uint8_t>(text[i]);
        info[99 + 2 * i] = 0;
    }
}

TEST_F(DomainTestInit, QcReadsTheSerialOfTheInfoPageAfterEmptyingTheOldOne) {
    struct Case {
        uint8_t length;
        std::string text, expected;
    } cases[] = {
        {26, "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {50, "ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKL"},  // character 12 is the first one's high byte
    };
    for (const auto& c : cases) {
        changePage(proto::kPageInfo, [&](uint8_t* p) { putSerial(p, c.length, c.text); });
        // Old text stands in the slot before the run, so a step that appended to it or skipped it
        // would be noticed.
        slot().SerialText = "left from the last drive";
        ASSERT_EQ(runInit(1), 0);
        EXPECT_EQ(slot().SerialText, c.expected) << "length " << int(c.length);
    }
    // Changes the flag byte alone and leaves the descriptor bytes as they are, so the empty result
    // comes from the flag.
    changePage(proto::kPageInfo, [](uint8_t* p) { p[16] = 0; });
    slot().SerialText = "left from the last drive";
    ASSERT_EQ(runInit(1), 0);
    EXPECT_EQ(slot().SerialText, "");
}

// The public part: "the rest of the drive" filled in, rounded to the unit, and refused when it
// leaves domain 1 no private part.
TEST(PublicPart, FitsDomainOneOfThisDrive) {
    struct Case {
        const char* what;
        uint8_t mode, qc;
        uint32_t part, domainOne, outer;
        int result;
        uint32_t expected;
    } cases[] = {
        {"production: domain 1 less 2048, rounded down", 8, 0, 999999999, 1000000, 0, 0, 997376},
        {"QC: the outer sectors less 2048", 8, 1, 999999999, 0, 1000000, 0, 997376},
        {"below one unit", 8, 0, 100, 1000000, 0, 0, 1024},
        {"as large as domain 1", 8, 0, 999424, 999424, 0, 9, 999424},
        {"domain 1 below 2048", 8, 0, 999999999, 1024, 0, 9, 0},
        {"QC of mode 7 rounds up", 7, 1, 1000, 0, 0, 0, 1024},
        {"production of mode 7 keeps it", 7, 0, 1000, 0, 0, 0, 1000},
    };
    // No fixture prepares the slots for this plain test.
    SlotTable.Reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        COnStart sequencer(0, c.qc);
        // The slot outlives the sequencer, so the 3201 of a refused case would still stand in the
        // next one.
        sequencer.Slot->ErrCode = 0;
        // These fields are filled by hand because TestInit does not run here. Production measures
        // against domain 1 of the table and QC against the outer sectors, so the rows set
        // whichever one their run reads.
        sequencer.UnitSectors = 1024;
        sequencer.Layout.Mode = c.mode;
        sequencer.Layout.DomainSectors[2] = c.part;
        sequencer.ConfigTable.DomainSizes[1] = c.domainOne;
        sequencer.OuterSectors = c.outer;
        EXPECT_EQ(sequencer.FitPublicPart(), c.result);
        // After a refusal the size left in the layout is not part of the contract, so the expected
        // values of those rows are not compared.
        if (c.result == 0) {
            EXPECT_EQ(sequencer.Layout.DomainSectors[2], c.expected);
        }
        EXPECT_EQ(sequencer.Slot->ErrCode, c.result == 0 ? 0 : 3201);
    }
}

}  // namespace
