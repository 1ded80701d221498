/*
 * Runs the whole preformat on an emulated drive and judges it by three things: the return value,
 * the slot's ErrCode and the commands the drive logged. A test arranges the drive, the parameter
 * file or a fault first, then calls preformat(), and reads the block count back from the drive's
 * RD page. Tests that loop over cases rebuild the fixture for each one, so that neither drive
 * state nor a pending fault passes from case to case.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/preformat/preformat_fixture.h"

namespace {

using preformattest::PreformatOnDrive;
using slottest::statusOn;

// The factory-new drive: 1 GB of one chip enable, 8192 blocks of 256 sectors, Samsung flash,
// firmware 1.20, no "INFO" page. Its target is 956 MB: 7648 blocks, 556 left out with spares.
TEST_F(PreformatOnDrive, WithoutTheExportTheProgramComputesTheLayout) {
    // The computed layout is used only while the library offers no such export, so the test stops
    // here if one is bound.
    ASSERT_EQ(BoundDoPreformat(), nullptr);
    EXPECT_EQ(preformat(), 0) << "ErrCode " << slot().ErrCode;
    EXPECT_EQ(slot().ErrCode, 0);
    EXPECT_EQ(slot().TestItem, TEST_ITEM_PREFORMAT);
    const emu::LogEntry command = formatCommand();
    EXPECT_EQ(command.cdb[2], proto::kPreformatSubCode);
    // 956 MB * 2048 / 256 gives 7648 blocks, and 8192 + 24 - 7648 - 12 leaves 556.
    EXPECT_EQ(word0(command), 556);
    EXPECT_EQ(formattedBlocks(), 7648u);
    EXPECT_EQ(ReplugRequested, 0);
    EXPECT_EQ(AltResultColours, 0u);  // a die word missing: the plain flash has none
}

// 500 MB makes 500 * 2048 / 256 = 4000 blocks, so the first case expects 8192 + 24 - 4000 - 12 =
// 4204 in word 0.
TEST_F(PreformatOnDrive, TheParameterFileCanSetTheCapacity) {
    struct Case {
        const char* parameters;
        uint16_t word0;
        uint32_t blocks;
    } cases[] = {
        {"[Configuration]\nPreformat Target Capacity=500\n", 8192 + 24 - 4000 - 12, 4000},
        // No target and no capacity: an all-zero layout formats the whole flash, nothing is compared.
        {"[Configuration]\nDefaultPreformat=1\n", 0, 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        TearDown();
        SetUp();
        writeParameters(c.parameters);
        EXPECT_EQ(preformat(), 0) << "ErrCode " << slot().ErrCode;
        EXPECT_EQ(word0(formatCommand()), c.word0);
        EXPECT_EQ(formattedBlocks(), c.blocks);
    }
}

TEST_F(PreformatOnDrive, TheDriveIsAwaitedUntilItComesBack) {
    // Taken after SetUp, so that only the waits of the preformat itself are counted; the sum below
    // is a lower bound of 3500 virtual milliseconds.
    const uint64_t before = clock_.sleptMs();
    ASSERT_EQ(preformat(), 0);
    char line[64];
    // Sense key 2 with 04/01 is the SCSI answer of a unit that is still becoming ready, which the
    // wait must outlast and not take as a failure.
    std::snprintf(line, sizeof line, "%c: sense: 2: 02 12: 04 13: 01", letter());
    EXPECT_TRUE(debugLineContains(line));
    // The first probe, two failed probes of the first wait, and the pause after each wait.
    EXPECT_GE(clock_.sleptMs() - before, 500u + 2 * 500u + 1000u + 1000u);
}

TEST_F(PreformatOnDrive, ASamsungFlashOnEarlyFirmwareAsksForAReplug) {
    infoBlock([](emu::Page& b) {
        b[396] = 0x52;  // cell type 5
        b[149] = 0x05;  // firmware 1.5
    });
    EXPECT_EQ(preformat(), 0) << "ErrCode " << slot().ErrCode;
    EXPECT_EQ(ReplugRequested, 1);
    // The request shows in the slot as a flag and on the drive as INFO byte 299, so both are
    // checked.
    EXPECT_EQ(slot().ForceInfoByte299, 1u);
    const emu::DriveState state = drive().state();
    const emu::Page* info = state.page(proto::kPageInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ((*info)[299], 0xA0);
}

// ReplugRequested is shared by the slots: a preformat that needs no replug must not clear what
// another slot has asked for.
TEST_F(PreformatOnDrive, OtherFlashLeavesTheReplugRequestAsItIs) {
    ReplugRequested = 1;  // set by another slot
    infoBlock([](emu::Page& b) { b[149] = 0x06; });
    ASSERT_EQ(preformat(), 0);
    EXPECT_EQ(ReplugRequested, 1);
    EXPECT_EQ(slot().ForceInfoByte299, 0u);
}

TEST_F(PreformatOnDrive, NotApplicable) {
    struct Case {
        const char* what;
        uint8_t qc;
        uint8_t doPreformat;
    } cases[] = {{"a QC run", 1, 1}, {"the parameter file asks for none", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterData.DoPreformatTest = c.doPreformat;
        drive().clearLog();
        // 1 with ErrCode 0 means that nothing was done, not that something failed; the empty log
        // proves that the drive was not even asked.
        EXPECT_EQ(preformat(c.qc), 1);
        EXPECT_TRUE(drive().log().empty());
        EXPECT_EQ(slot().ErrCode, 0);
    }
}

// Firmware 6.8 and later takes the new page as a temporary block, named by the sub-code.
class TemporaryBlock : public PreformatOnDrive {
public:
    // Bytes 148 and 149 hold the major and minor firmware number. infoBlock() also replugs the
    // drive and refills the slot, without which the slot would keep the old version.
    void SetUp() override {
        PreformatOnDrive::SetUp();
        infoBlock([](emu::Page& b) {
            b[148] = 6;
            b[149] = 8;
        });
    }
    size_t tempBlockWrites() {
        size_t n = 0;
        // Other information block writes share this sub-operation, so byte 2 of the command tells
        // the temporary ones apart; the comparison adds 1 or 0.
        for (const auto& e : sent(proto::kOpVendor, proto::kSubWriteInfoBlock)) n += e.cdb[2] == proto::kWriteTempInfoBlock;
        return n;
    }
};

TEST_F(TemporaryBlock, IsWrittenAndNamedWithAdvancePreformat) {
    EXPECT_EQ(preformat(), 0) << "ErrCode " << slot().ErrCode;
    // 0x8C is the plain sub-code 0x0C with bit 0x80 added; the next test expects it without that
    // bit.
    EXPECT_EQ(formatCommand().cdb[2], 0x8C);
    EXPECT_EQ(tempBlockWrites(), 1u);
    // The state is held in a local, as the page pointer taken from it must not outlive it.
    const emu::DriveState state = drive().state();
    const emu::Page* info = state.page(proto::kPageInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::memcmp(info->data() + 196, "TaRnEx", 6), 0);
}

TEST_F(TemporaryBlock, IsLeftOutWithoutAdvancePreformat) {
    writeParameters("[Configuration]\nAdvancePreformat=0\n");
    EXPECT_EQ(preformat(), 0) << "ErrCode " << slot().ErrCode;
    EXPECT_EQ(formatCommand().cdb[2], 0x0C);
    EXPECT_EQ(tempBlockWrites(), 0u);
}

TEST_F(TemporaryBlock, ARefusedBlockFailsThePreformatBeforeTheFormat) {
    strike(statusOn(proto::kOpVendor, proto::kSubWriteInfoBlock));
    // The block has to be on the drive before the format command that names it, so a refused write
    // must end the run with no format sent.
    EXPECT_EQ(preformat(), 0x1003);
    EXPECT_EQ(slot().ErrCode, 3036);
    EXPECT_TRUE(sent(proto::kOpVendor, proto::kSubPreformat).empty());
}

TEST_F(PreformatOnDrive, AFailedFormatCommandFailsThePreformat) {
    strike(statusOn(proto::kOpVendor, proto::kSubPreformat));
    EXPECT_EQ(preformat(), 0x100B);
    EXPECT_EQ(slot().ErrCode, 4001);
}

// The 06 A0 commands of a passing preformat: the last one asks the state after the format.
class FormatState : public PreformatOnDrive {
public:
    // Counts the commands of a whole run on a drive of its own, which gives the ordinal of the
    // last one. It calls SetUp and TearDown itself, so the caller must have torn the fixture down
    // before.
    int statusQuery() {
        int n = 0;
        SetUp();
        preformat();
        n = static_cast<int>(sent(proto::kOpVendor, proto::kSubDirectOp).size());
        TearDown();
        return n;
    }
};

TEST_F(FormatState, TwoCountsAsReadyAndOtherStatesFail) {
    TearDown();
    const int nth = statusQuery();
    struct Case {
        uint8_t state;
        int result;
        uint16_t errCode;
    } cases[] = {{2, 0, 0}, {1, 0x1008, 4001}};
    for (const auto& c : cases) {
        SetUp();
        emu::Fault f;
        f.kind = emu::FaultKind::kFlipBits;
        f.opcode = proto::kOpVendor;
        f.subcode = proto::kSubDirectOp;
        // This relies on each run sending the same number of these commands; a new one added to
        // the preformat is counted by statusQuery() without a change here.
        f.nth = nth;
        f.flipOffset = 1;
        // Flipping is an exclusive or, so on a state byte of 0 the mask itself becomes the state:
        // mask 2 reads as 2.
        f.flipMask = c.state;
        strike(f);
        EXPECT_EQ(preformat(), c.result) << int(c.state);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        TearDown();
    }
    // The framework still calls TearDown after the body, so the fixture must be set up again.
    SetUp();
}

TEST_F(PreformatOnDrive, EarlyRefusals) {
    struct Case {
        const char* what;
        // Run after SetUp, because that makes the drive on which the arrangement has to act.
        std::function<void(PreformatOnDrive&)> arrange;
        int result;
        uint16_t errCode;
    } cases[] = {
        {"a sample device",
         [](PreformatOnDrive& t) {
             t.drive().adjust([](emu::DriveState& s) {
                 emu::Page& info = s.pages[proto::kPageInfo];
                 std::memcpy(info.data() + 196, "TaRnEx", 6);
                 info[146] = 0x12, info[147] = 'V';
             });
         },
         3, 3011},
        {"AG-AND flash", [](PreformatOnDrive& t) { t.drive().adjust([](emu::DriveState& s) { s.flashId[0] = 7; }); }, 8, 4003},
        {"the information block cannot be read (after the sample check's \"INFO\" page)",
         [](PreformatOnDrive& t) { t.strike(statusOn(proto::kOpVendor, proto::kSubReadInfoBlock, 2)); }, 4, 3033},
        {"the flash test fails",
         [](PreformatOnDrive& t) {
             t.writeParameters("[NAND Test]\nMLC Test Enable=1\n");
             t.drive().adjust([](emu::DriveState& s) {
                 s.flashId[0] = 0x98;
                 s.nand.detail[0] = s.nand.detail[2] = 0;
             });
         },
         19, 3300},  // the flash test's own "Too much bad blocks."
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(preformat(), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        // Whatever the reason for the refusal, the flash must not have been formatted by then.
        EXPECT_TRUE(sent(proto::kOpVendor, proto::kSubPreformat).empty());
    }
}

}  // namespace

namespace {

// The factory flash under the die rules: one die of 8192 blocks, its per-die word set.
void asDieFlash(PreformatOnDrive& t) {
    t.drive().adjust([](emu::DriveState& s) {
        emu::Page& rd = s.pages[proto::kPageRd];
        rd[proto::rd::kLayout] = 0xAD;
        rd[proto::rd::kDieWords + 1] = 1;
    });
}

// 2000 MB needs 2000 * 2048 / 256 = 16000 blocks, where the flash has 8192. The die rules and the
// plain rules each report this with their own result and error code.
TEST_F(PreformatOnDrive, TheFormattedCapacityIsChecked) {
    struct Case {
        const char* what;
        bool dies;
        const char* parameters;
        int result;
        uint16_t errCode;
    } cases[] = {
        {"a die-rule flash of one die", true, "", 0, 0},
        {"more than the dies hold", true, "[Configuration]\nPreformat Target Capacity=2000\n", 0x100C, 3084},
        {"more than the plain flash holds", false, "[Configuration]\nPreformat Target Capacity=2000\n", 0x1010, 3035},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.dies) asDieFlash(*this);
        writeParameters(c.parameters);
        EXPECT_EQ(preformat(), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
    }
}

TEST_F(PreformatOnDrive, TheFlashTestRunsBeforeTheFormatWhenAsked) {
    writeParameters("[NAND Test]\nMLC Test Enable=1\n");
    // The same ID and switch as in the failing case of EarlyRefusals, but with the test details
    // left as they are, so the flash test passes and the format follows with its usual size.
    drive().adjust([](emu::DriveState& s) { s.flashId[0] = 0x98; });
    EXPECT_EQ(preformat(), 0) << "ErrCode " << slot().ErrCode;
    EXPECT_FALSE(sent(proto::kOpVendor, proto::kSubNandTest).empty());
    EXPECT_EQ(formattedBlocks(), 7648u);
}

}  // namespace
