// The domain sequencer's preformat job: the first sequencer's, refusing a drive whose
// information block lacks the signature.
#include <gtest/gtest.h>

#include "device/timing_library.h"
#include "engine/domain/on_start.h"
#include "tests/engine/domain/domain_slot.h"

namespace {

// The timing library is loaded once for the suite and freed after its last test; the drive and
// slot are set up anew for each test.
class DomainPreformat : public domaintest::DomainSlot {
public:
    static void SetUpTestSuite() { ASSERT_EQ(LoadTimingLibrary(), 0); }
    static void TearDownTestSuite() { FreeTimingLibrary(); }
    void SetUp() override {
        DomainSlot::SetUp();
        // Comes after the base setup, so nothing done there to ParameterData can undo it.
        ParameterData.DoPreformatTest = 1;
    }
    int preformat(uint8_t qc = 0) {
        COnStart sequencer(0, qc);
        return sequencer.OnPrefomat();
    }
};

TEST_F(DomainPreformat, ADomainDriveIsPreformatted) {
    EXPECT_EQ(preformat(), 0) << slot().ErrCode;
    EXPECT_EQ(slot().TestItem, TEST_ITEM_PREFORMAT);
}

TEST_F(DomainPreformat, Refusals) {
    // Runs on the still intact drive, so the 1 can only come from the QC flag.
    EXPECT_EQ(preformat(1), 1) << "QC runs do not preformat";
    drive().adjust([](emu::DriveState& s) { s.infoBlock[196] = 'X'; });
    drive().replug();
    fillSlot();
    EXPECT_EQ(preformat(), 4);
    EXPECT_EQ(slot().ErrCode, 0) << "no id of its own";
}

}  // namespace
