/*
 * Checks UpdateInfoTiming, which asks the drive for its information block, flash id, controller
 * status and a further page, and then puts the matching timing into the caller's information page.
 * The fixture keeps a copy of the page from before the call, so a test can tell which bytes moved.
 * On failure the tests expect the step's number as the result, an error id for some causes only,
 * and an untouched page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "device/controller_codes.h"
#include "device/protocol.h"
#include "device/timing_library.h"
#include "device/vendor_queries.h"
#include "engine/domain/default_info_page.h"
#include "engine/domain/info_timing.h"
#include "tests/support/emulated_slot.h"

namespace {

using slotfixture::faultOn;
using slotfixture::statusOn;

constexpr uint8_t kVendor = proto::kOpVendor;

class InfoTiming : public slotfixture::EmulatedSlot {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadTimingLibrary(), 0); }
    void SetUp() override {
        EmulatedSlot::SetUp();
        slot().IcId = ControllerCodeK461;
        // The filler makes a write behind the default page visible, which zeros might hide.
        std::fill(std::begin(page_), std::end(page_), 0x5A);
        std::copy(DefaultDomainInfoPage.begin(), DefaultDomainInfoPage.end(), page_);
        std::memcpy(before_, page_, sizeof page_);
    }
    int run() { return UpdateInfoTiming(slot(), page_, letter(), ParameterData.ParameterFilePath); }
    bool unchanged() const { return std::memcmp(page_, before_, sizeof page_) == 0; }

    // A 1024-byte information block: the timing is worked on its first 528 bytes.
    uint8_t page_[1024];
    // The page as SetUp() built it: the reference for unchanged() and the source for restoring
    // page_ between cases.
    uint8_t before_[1024];
};

TEST_F(InfoTiming, WritesTheTimingOfTheDrivesFlash) {
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(slot().ErrCode, 0);
    EXPECT_FALSE(unchanged());
    // The descriptors, the signature and everything behind the 528 bytes stay.
    EXPECT_EQ(std::memcmp(page_, before_, 122), 0);
    // Together with the check above, this leaves bytes 122 to 195 and 204 to 527 as the places
    // where timing may go.
    EXPECT_EQ(std::memcmp(page_ + 196, before_ + 196, 8), 0);
    EXPECT_EQ(std::memcmp(page_ + 528, before_ + 528, sizeof page_ - 528), 0);

    std::vector<uint8_t> subcodes;
    for (const auto& e : drive().log())
        if (e.cdb[0] == kVendor) subcodes.push_back(e.cdb[1]);
    // The order matters to the failure cases below: the first information-block read gives result
    // 1 when refused, the second gives 5.
    EXPECT_EQ(subcodes, (std::vector<uint8_t>{proto::kSubReadInfoBlock, proto::kSubFlashId, proto::kSubDirectOp,
                                              proto::kSubReadInfoBlock}));
}

TEST_F(InfoTiming, FailsWithTheStepsIdsAndLeavesThePage) {
    // The real status is read before any fault is placed. Its byte 7 serves as the flip mask, and
    // a value flipped with itself gives 0, for example 0x02 ^ 0x02, so the drive seems to report
    // no flash. A byte that is already 0 would flip nothing, hence the assertion.
    uint8_t status[kDirectOpLength] = {};
    ASSERT_EQ(NT_Direct_Op(letter(), proto::kDirectOpStatus, status), 0);
    ASSERT_NE(status[7], 0);
    auto flip = [](uint8_t subcode, int nth, uint32_t offset, uint8_t mask) {
        emu::Fault f = faultOn(emu::FaultKind::kFlipBits, kVendor, nth);
        f.subcode = subcode;
        f.flipOffset = offset;
        f.flipMask = mask;
        return f;
    };
    struct Case {
        const char* name;
        emu::Fault fault;
        int result;
        uint16_t error;
    } cases[] = {
        {"information block refused", statusOn(kVendor, proto::kSubReadInfoBlock), 1, 3033},
        // These two queries are tried again: refused every time.
        {"flash id refused", statusOn(kVendor, proto::kSubFlashId, 1, 0), 2, 3030},
        {"controller status refused", statusOn(kVendor, proto::kSubDirectOp, 1, 0), 3, 3030},
        {"no flash reported", flip(proto::kSubDirectOp, 1, 7, status[7]), 4, 3030},
        {"RD page refused", statusOn(kVendor, proto::kSubReadInfoBlock, 2), 5, 3035},
        {"RD page not valid", flip(proto::kSubReadInfoBlock, 2, 0, 0x01), 6, 3035},
        {"a flash the timing library does not know", flip(proto::kSubFlashId, 1, 1, 0xFF), 7, 3023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults that refuse every time would otherwise last into the next case.
        drive().clearFaults();
        std::memcpy(page_, before_, sizeof page_);
        slot().ErrCode = 0;
        strike(c.fault);
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(slot().ErrCode, c.error);
        // Covers the whole buffer: even a failure at the last step must not leave the page half
        // changed.
        EXPECT_TRUE(unchanged());
    }
}

// Both cases share result 7 with the unknown flash above; only ErrCode, which stays 0 here, tells
// them apart.
TEST_F(InfoTiming, OtherTimingFailuresSetNoError) {
    struct Case {
        const char* name;
        uint16_t controller;
        const char* parameters;
    } cases[] = {
        {"another controller", 0x1234, "[Misc]\n"},
        {"a refused override of the parameter file", ControllerCodeK461, "[Advanced Configuration]\nCache=7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case sets the right controller again, so only the refused Cache value can
        // make it fail.
        slot().IcId = c.controller;
        slot().ErrCode = 0;
        writeParameters(c.parameters);
        EXPECT_EQ(run(), 7);
        EXPECT_EQ(slot().ErrCode, 0);
        EXPECT_TRUE(unchanged());
    }
}

}  // namespace
