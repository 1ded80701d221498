// The domain sequencer's test entry: the result it reports for a failing step, the locks it
// needs, the report it always writes, and the parameter file's layout that no run changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "device/byte_order.h"
#include "engine/domain/on_start.h"
#include "engine/preformat/preformat.h"
#include "engine/sequencer/report_codes.h"
#include "tests/engine/domain/domain_slot.h"

namespace {

class DomainRun : public domaintest::DomainSlot {
public:
    void SetUp() override {
        DomainSlot::SetUp();
        ReportFiles.ReportFile = (dir_ / "Report.txt").string();
    }
    // The report path lies in the fixture's directory, so it is emptied before the base class
    // tears down and no later test writes there.
    void TearDown() override {
        ReportFiles.ReportFile.clear();
        DomainSlot::TearDown();
    }
    // Goes through the whole entry, unlike the tests that call a single step. Without keyLock the
    // second lock is passed as null.
    int run(uint8_t qc, bool keyLock = true) {
        COnStart sequencer(0, qc);
        return sequencer.OnStart(&serialLock_, keyLock ? &keyLock_ : nullptr);
    }
    std::string report() {
        // A report that was not written reads as an empty string, which then fails the comparison
        // with the expected line head.
        std::ifstream in(ReportFiles.ReportFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    plat::RecursiveLock serialLock_, keyLock_;
};

struct Case {
    const char* what;
    std::function<void(DomainRun&)> arrange;
    uint8_t qc;
    // The high byte is the test item and the low byte the step's own result: 0x100B is item 0x10
    // with result 11.
    int result;
    uint16_t errCode;
};

TEST_F(DomainRun, AFailingFirstStepIsReportedUnderItsTestItem) {
    const Case cases[] = {
        {"layout mode 0", [](DomainRun&) { ParameterData.DomainLayout.Mode = 0; }, 0, 0x100B, 3022},
        {"AES on without a mode", [](DomainRun&) { ParameterData.AesEnable = 1; }, 0, 0x1007, 3200},
        {"a unit of 24 sectors",
         [](DomainRun& t) {
             t.changePage(proto::kPageIf2r, [](uint8_t* p) { putBig16(p + proto::record::kUnitSectors, 24); });
         },
         1, 0x100A, 3034},
        {"\"NO INFO\"",
         [](DomainRun& t) { t.changePage(proto::kPageInfo, [](uint8_t* p) { std::memcpy(p, "NO INFO", 7); }); }, 0,
         0x100A, 3034},
    };
    // The framework has already set the fixture up once. That drive is given back here so that the
    // cases can pair their own SetUp and TearDown, and the last SetUp leaves one for the framework
    // to tear down.
    TearDown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange(*this);
        EXPECT_EQ(run(c.qc), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        char head[16];
        const int code = GetErrorCode(c.errCode);
        std::snprintf(head, sizeof head, "%c: %02X %02X ", letter(), code >> 8, code & 0xFF);
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" check.
        EXPECT_EQ(report().rfind(head, 0), 0u) << "the report line: " << report();
        TearDown();
    }
    SetUp();
}

TEST_F(DomainRun, ADriveWhosePreformatFailedInThisStartIsNotBuilt) {
    // The recorded low byte 05 comes back in 0x3005 under another item byte, and the recorded
    // error code reaches the slot.
    RecordPreformatResult(0, 0x1005, 3300);
    EXPECT_EQ(run(0), 0x3005);
    EXPECT_EQ(slot().ErrCode, 3300);
    EXPECT_NE(run(1) >> 8, TEST_ITEM_PREFORMAT) << "QC runs do not look at it";
    // Takes the failure back so that a later production run on this slot does not meet it.
    RecordPreformatResult(0, 0, 0);
}

TEST_F(DomainRun, BothLocksAreNeeded) {
    slot().TestItem = 0;
    EXPECT_EQ(run(0, false), 1);
    EXPECT_EQ(slot().ErrCode, 3003);
}

TEST_F(DomainRun, TheParameterFilesLayoutStaysAsLoaded) {
    TDomainLayout& layout = ParameterData.DomainLayout;
    layout.Mode = 8;
    // This size asks for the rest of the drive, a value the sequencer replaces with a real one, so
    // a run that worked on the loaded layout itself would show up in the comparison.
    layout.DomainSectors[2] = 999999999;
    const TDomainLayout loaded = layout;
    // The second production run starts from what the other two left behind.
    for (uint8_t qc : {0, 1, 0}) {
        const int result = run(qc);
        // A run refused in its first step could leave the layout alone without proving anything.
        EXPECT_NE(result >> 8, TEST_ITEM_INITIATION) << "the first step passed: " << std::hex << result;
        EXPECT_EQ(std::memcmp(&layout, &loaded, sizeof layout), 0) << "after a run with QC flag " << int(qc);
    }
}

}  // namespace
