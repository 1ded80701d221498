/*
 * Checks two scans of a slot's flash on an emulated drive: one for marked "IB" pages, one over the
 * die words of the RD page. The marks go straight into the raw flash pages, while the slot's
 * RdPage bytes give the geometry. Die checks answer through the global AltResultColours.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/preformat/preformat.h"
#include "tests/engine/preformat/preformat_fixture.h"

namespace {

using preformattest::PreformatOnDrive;
using slottest::statusOn;

// Two chips of 16 blocks; page 4 of a block may carry the "IB" page with a mark at bytes 10-19.
class FlashHV : public PreformatOnDrive {
public:
    void SetUp() override {
        PreformatOnDrive::SetUp();
        // Bytes 6 and 7 form a little-endian block count, so 16, 0 means 16 blocks.
        slot().RdPage[1] = 2;
        slot().RdPage[6] = 16;
        slot().RdPage[7] = 0;
    }
    void placeMark(uint8_t chip, uint16_t block, const std::string& mark) {
        drive().adjust([&](emu::DriveState& s) {
            emu::RawFlashPage& p = s.rawPages.at(chip, block, 4);
            p[512] = 'I', p[513] = 'B';
            std::memcpy(p.data() + 10, mark.data(), mark.size());
        });
    }
    int scan() { return CheckFlashHV(0x0C, 0, 1, letter(), &slot(), ParameterData.ParameterFilePath, &slot().ErrCode); }
};

TEST_F(FlashHV, TheFirstIbPageFromTheTopDecides) {
    struct Case {
        const char* what;
        std::string mark;
        int result;
    } cases[] = {
        {"HV1", std::string("S_Mark") + std::string(4, '\xFF'), 1},
        {"HV2", std::string(10, '\xFF'), 1},
        {"HV", "HV-plain", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh drive for each case, as the marks of the case before would still be in flash.
        TearDown();
        SetUp();
        placeMark(1, 9, c.mark);
        placeMark(0, 15, "HV-plain");  // lower on the scan: never reached
        EXPECT_EQ(scan(), c.result);
    }
}

TEST_F(FlashHV, NoMarkAfterEveryBlockAndAFailedRead) {
    drive().clearLog();
    EXPECT_EQ(scan(), 0);
    // 2 chips of 16 blocks, one page read in each, make 32 reads.
    EXPECT_EQ(sent(proto::kOpVendor, proto::kSubReadPage).size(), 32u);
    strike(statusOn(proto::kOpVendor, proto::kSubReadPage, 3));
    EXPECT_EQ(scan(), 1);
}

TEST_F(PreformatOnDrive, DieEntriesChooseTheResultColours) {
    slot().FlashDetail.ChipEnables = 2;
    // Both die words are nonzero here; clearing byte 62 empties the second and takes the colours
    // back to 0.
    slot().RdPage[60] = 0, slot().RdPage[61] = 7;
    slot().RdPage[62] = 1, slot().RdPage[63] = 0;
    CheckDieEntries(&slot());
    EXPECT_EQ(AltResultColours, 1u);
    slot().RdPage[62] = 0;
    CheckDieEntries(&slot());
    EXPECT_EQ(AltResultColours, 0u);
}

}  // namespace
