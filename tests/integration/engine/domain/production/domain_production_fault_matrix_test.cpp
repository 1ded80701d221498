// A fault on one drive of sixteen in each step of a production Start of the domain sequencer:
// that drive alone fails, with the step's error and its result (TestItem << 8 | the step's
// number) in its slot and its line in the report, and the run ends. Every row is one Start of
// its own (a test of its own for CTest, so the rows run side by side).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/protocol.h"
#include "records/globals.h"
#include "tests/integration/engine/support/domain_parameters.h"
#include "tests/integration/engine/support/fault_matrix.h"
#include "tests/integration/engine/support/layouts.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace integration;
using emu::FaultKind;

constexpr uint8_t kVendor = proto::kOpVendor, kSecurity = proto::kOpSecurity;
constexpr uint8_t kPageWrite = proto::kSubWriteInfoBlock, kVendorWrite = proto::kSubVendorWrite;
constexpr uint8_t kOpenSession = 0x80;
// The information writes of the test phase, in their order: the change-domain step's record of
// one large hidden domain, the rewrite of the pages after the hidden area, the final record.
constexpr int kChangeDomainWrite = 1, kRewriteAfterHiddenArea = 2, kFinalWrite = 3;

struct Row {
    StepFault fault;
    // The layout the sample files are turned into (null: mode 3 as the samples have it), and
    // what changes after it in both files.
    void (*layout)(const fs::path&) = nullptr;
    void (*change)(const fs::path&) = nullptr;
    int drives = kMatrixDrives;
    SettingsOverride settings = {};
};

void PrintTo(const Row& row, std::ostream* out) { *out << '"' << row.fault.step << '"'; }

StepFault Faulty(const char* step, std::vector<emu::Fault> faults, uint16_t error, int result) {
    return StepFault{step, WORK_TEST, std::move(faults), error, false, {}, result};
}

void WriteProtectThePublicDisk(const fs::path& folder) {
    for (const char* file : {"production.ini", "qc.ini"})
        SetKey(folder, file, "Configuration", "Removable Write Protect", "1");
}

void LockThePartition(const fs::path& folder) {
    for (const char* file : {"production.ini", "qc.ini"}) {
        SetKey(folder, file, "Advance", "Lock Partition", "1");
        SetKey(folder, file, "Advance", "Default Password", "line1234");
    }
}

std::vector<Row> Rows() {
    return {
        {Faulty("change domain: information write refused",
                {Strike(FaultKind::kStatus, kVendor, kPageWrite, kChangeDomainWrite, 1)}, 3036, 0x1304)},
        {Faulty("change domain: drive pulled at the information write",
                {Strike(FaultKind::kPull, kVendor, kPageWrite, kChangeDomainWrite)}, 3036, 0x1304)},
        {Faulty("hidden read/write: writes refused", {Strike(FaultKind::kStatus, kVendor, kVendorWrite)}, 3171,
                0x1202)},
        {Faulty("device key: random numbers refused",
                {Strike(FaultKind::kStatus, kSecurity, proto::sec::kGetRandom)}, 3206, 0x1403),
         nullptr, nullptr, kMatrixDrives, {.aesOn = true}},
        {Faulty("hidden area: pages not written again",
                {Strike(FaultKind::kStatus, kVendor, kPageWrite, kRewriteAfterHiddenArea, 1)}, 3208, 0x1405)},
        {Faulty("RSA proof: session refused", {Strike(FaultKind::kStatus, kSecurity, kOpenSession)}, 3204, 0x1A80)},
        {Faulty("information write refused", {Strike(FaultKind::kStatus, kVendor, kPageWrite, kFinalWrite, 1)}, 3036,
                0x1EF5)},
        {Faulty("hidden image: security sector write refused",
                {Strike(FaultKind::kStatus, kSecurity, proto::sec::kWriteSector)}, 3149, 0x00F7)},
        {Faulty("mode 8: secure area password refused",
                {Strike(FaultKind::kStatus, kSecurity, proto::sec::kWritePassword)}, 3210, 0x00F8),
         UseSecureArea},
        {Faulty("mode 8: password hint refused", {Strike(FaultKind::kStatus, kSecurity, proto::sec::kWriteSector)},
                3211, 0x00F9),
         UseSecureArea},
        {Faulty("locked partition: password refused",
                {Strike(FaultKind::kStatus, kSecurity, proto::sec::kWritePassword)}, 3210, 0x00F9),
         nullptr, LockThePartition},
        {Faulty("mode 7: write protect refused", {Strike(FaultKind::kStatus, kSecurity, proto::sec::kWrite25)}, 3212,
                0x00FC),
         UseTwoDisks, WriteProtectThePublicDisk, kMatrixDrives / 2},
    };
}

class DomainProductionFaultMatrix : public testing::TestWithParam<Row> {};

TEST_P(DomainProductionFaultMatrix, TheFaultyDriveAloneFailsWithItsStepsResult) {
    const Row& row = GetParam();
    txktest::TempFolder folder;
    CopySamples(folder.path());
    UseDomainFamily(folder.path());
    if (row.layout) row.layout(folder.path());
    if (row.change) row.change(folder.path());
    StartRun run(folder.path(), row.drives, {}, Devices::kEmulator, Sequencer::kDomain);
    run.afterLoad = [&] { TakeSettings(row.settings); };
    ExpectOnlyTheFaultyDriveFails(run, "production.ini", row.fault);
}

std::string RowName(const testing::TestParamInfo<Row>& info) { return TestNameOf(info.param.fault.step); }

INSTANTIATE_TEST_SUITE_P(Steps, DomainProductionFaultMatrix, testing::ValuesIn(Rows()), RowName);

// Until the final information write has succeeded, a failed build leaves the drive with the
// "INFO" and "IF2F" pages its test found; after it, the new pages stay.
TEST(DomainProductionRestore, PagesFoundGoBackOnlyBeforeTheInformationWrite) {
    struct Case {
        const char* what;
        emu::Fault fault;
        void (*layout)(const fs::path&);
        void (*change)(const fs::path&);
        bool restored;
    };
    const Case cases[] = {
        {"a failed build", Strike(FaultKind::kStatus, kVendor, kPageWrite, kFinalWrite, 1), nullptr, nullptr, true},
        {"a failed write protect", Strike(FaultKind::kStatus, kSecurity, proto::sec::kWrite25), UseTwoDisks,
         WriteProtectThePublicDisk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        txktest::TempFolder folder;
        CopySamples(folder.path());
        UseDomainFamily(folder.path());
        if (c.layout) c.layout(folder.path());
        if (c.change) c.change(folder.path());
        StartRun run(folder.path(), 1, {}, Devices::kEmulator, Sequencer::kDomain);
        emu::Page info, if2f;
        run.beforePhase = [&](int workType) {
            if (workType != WORK_TEST) return;
            info = *run.drive(0).state().page(proto::kPageInfo);
            if2f = *run.drive(0).state().page(proto::kPageIf2f);
            run.drive(0).addFault(c.fault);
        };
        const StartOutcome outcome = run.start("production.ini");
        ASSERT_EQ(outcome.stop, "");
        ASSERT_EQ(outcome.phases.back().result[0].back, kRed) << outcome.phases.back().result[0].boxText;
        const emu::DriveState after = run.drive(0).state();
        EXPECT_EQ(*after.page(proto::kPageInfo) == info, c.restored);
        EXPECT_EQ(*after.page(proto::kPageIf2f) == if2f, c.restored);
    }
}

}  // namespace
