// A QC Start of the domain sequencer over drives that production built, one of which changed
// since or meets a fault in a step: that drive alone fails, with the step's error and its
// result (TestItem << 8 | the step's number) in its slot and its line in the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/byte_order.h"
#include "device/protocol.h"
#include "records/globals.h"
#include "tests/integration/engine/support/fault_matrix.h"
#include "tests/integration/engine/support/flash_bytes.h"
#include "tests/integration/engine/support/layouts.h"
#include "tests/integration/engine/support/produced_drives.h"

namespace {

using namespace integration;
using emu::FaultKind;

constexpr uint8_t kRead10 = 0x28, kSecurity = proto::kOpSecurity;
constexpr int kQcDrives = 16, kTwoLetterDrives = 8;
// The device key of a session: the hidden area's sector 18 (flash sector 18), n from byte 0.
constexpr uint64_t kDeviceKeyByte = uint64_t{proto::hidden::kDeviceKeySector} * 512 + 10;
// The flash unit of the emulated drives, in sectors.
constexpr uint32_t kUnitSectors = 1024;

void WriteProtectThePublicDisk(const fs::path& folder) {
    UseTwoDisks(folder);
    for (const char* file : {"production.ini", "qc.ini"})
        SetKey(folder, file, "Configuration", "Removable Write Protect", "1");
}

// The domain drives' parameter files in a layout (null: mode 3 as the samples have it).
ParameterChange ForDomainDrives(void (*layout)(const fs::path&)) {
    return [layout](const fs::path& folder) {
        UseDomainFamily(folder);
        if (layout) layout(folder);
    };
}

// Drives that production built in a layout, once; every row then runs on a copy of its own.
template <int kDrives, void (*kLayout)(const fs::path&)>
const ProducedDrives& Built() {
    static const ProducedDrives drives(kDrives, ForDomainDrives(kLayout), Sequencer::kDomain);
    return drives;
}
constexpr auto ModeThree = Built<kQcDrives, nullptr>;
constexpr auto ModeSevenWriteProtected = Built<kTwoLetterDrives, WriteProtectThePublicDisk>;
constexpr auto ModeEight = Built<kQcDrives, UseSecureArea>;
constexpr auto ModeTwentyOne = Built<kTwoLetterDrives, UseCdromImage>;

struct QcRow {
    StepFault fault;
    const ProducedDrives& (*built)() = ModeThree;
    int drives = kQcDrives;
    // Changes the faulty drive's flash in the copy of the built drives (folder: the run's working
    // folder), before the Start.
    void (*changeFlash)(const fs::path& folder) = nullptr;
    // Changes what the faulty drive keeps before the Start; it is plugged in again after it, so
    // that what a plug latches follows.
    void (*changeDrive)(emu::DriveState& state) = nullptr;
};

void PrintTo(const QcRow& row, std::ostream* out) { *out << '"' << row.fault.step << '"'; }

// One byte of the drive's copy of the working folder's file, at offset `at` of the file.
template <const char* kFile, size_t kAt>
void ChangeCopyOf(const fs::path& folder) {
    const fs::path flash = FlashOf(folder / "drives", kFaultyDrive);
    EXPECT_TRUE(FlipInFirstCopy(flash, BytesOf(folder / kFile).substr(0, 64 + kAt), kAt)) << kFile;
}
constexpr char kHiddenImage[] = "hidden.bin", kReadme[] = "content/readme.txt", kPublicImage[] = "public.img",
               kCdromImage[] = "cd.iso";

void ChangeDeviceKey(const fs::path& folder) { FlipFlashByte(FlashOf(folder / "drives", kFaultyDrive), kDeviceKeyByte); }

// A byte of a page the drive keeps.
template <const char* kPage, uint32_t kOffset, uint8_t kMask>
void ChangePage(emu::DriveState& state) {
    state.pages[kPage][kOffset] ^= kMask;
}
constexpr char kInfo[] = "INFO", kIf2f[] = "IF2F", kIf2r[] = "IF2R";

StepFault Faulty(const char* step, std::vector<emu::Fault> faults, uint16_t error, int result) {
    return StepFault{step, WORK_TEST, std::move(faults), error, false, {}, result};
}
// The drive changed since production: no fault.
StepFault Changed(const char* step, uint16_t error, int result) { return Faulty(step, {}, error, result); }

std::vector<QcRow> ChangedDriveRows() {
    return {
        {Changed("tool version changed", 3009, 0x00F8), ModeThree, kQcDrives, nullptr, ChangePage<kInfo, 141, 0x10>},
        {Changed("customer data: vendor id changed", 3053, 0x1701), ModeThree, kQcDrives, nullptr,
         ChangePage<kInfo, 8, 0x01>},
        {Changed("recorded layout mode changed", 3052, 0x1B02), ModeThree, kQcDrives, nullptr,
         ChangePage<kInfo, 172, 0x04>},
        {Changed("recorded security flags: converted settings cleared", 3216, 0x1B06), ModeThree, kQcDrives, nullptr,
         ChangePage<kIf2f, 129, 0x10>},
        {Changed("recorded security flags: AES mode set", 3200, 0x1B05), ModeThree, kQcDrives, nullptr,
         ChangePage<kIf2f, 129, 0x01>},
        {Changed("retry count of table 12 changed", 3218, 0x1904), ModeThree, kQcDrives, nullptr,
         ChangePage<kIf2r, proto::record::kNumberRetries + 3, 0x01>},
        {Changed("record in force: a unit of 24 sectors", 3034, 0x100A), ModeThree, kQcDrives, nullptr,
         [](emu::DriveState& state) { putBig16(state.pages[kIf2r].data() + proto::record::kUnitSectors, 24); }},
        {Changed("hidden image changed", 3143, 0x00F2), ModeThree, kQcDrives, ChangeCopyOf<kHiddenImage, 100>},
        {Changed("folder: a file changed", 3148, 0x1CF5), ModeThree, kQcDrives, ChangeCopyOf<kReadme, 10>},
        {Changed("device key changed", 3204, 0x1A84), ModeThree, kQcDrives, ChangeDeviceKey},
        {Changed("mode 8: public image changed", 3143, 0x1802), ModeEight, kQcDrives, ChangeCopyOf<kPublicImage, 1000>},
        {Changed("mode 8: password word changed", 3083, 0x1B12), ModeEight, kQcDrives, nullptr,
         [](emu::DriveState& state) { state.security.slots[0].value += kUnitSectors; }},
        {Changed("mode 8: secure area password changed", 3184, 0x18F6), ModeEight, kQcDrives, nullptr,
         [](emu::DriveState& state) { state.security.slots[0].password[0] ^= 0x01; }},
        {Changed("mode 7: write protect switched off", 3183, 0x19F3), ModeSevenWriteProtected, kTwoLetterDrives,
         nullptr, [](emu::DriveState& state) { state.security.lunWriteProtect = 0; }},
        {Changed("mode 21: CD-ROM image changed", 3143, 0x1803), ModeTwentyOne, kTwoLetterDrives,
         ChangeCopyOf<kCdromImage, 1000>},
    };
}

std::vector<QcRow> FaultRows() {
    return {
        {Faulty("first step: LUN report refused", {Strike(FaultKind::kStatus, kSecurity, proto::sec::kReadInfo, 1, 1)},
                3178, 0x1007)},
        {Faulty("domain check: LUN report refused",
                {Strike(FaultKind::kStatus, kSecurity, proto::sec::kReadInfo, 2, 1)}, 3178, 0x1B01)},
        {Faulty("hidden size table refused", {Strike(FaultKind::kStatus, kSecurity, proto::sec::kReadTable, 1, 1)},
                3215, 0x1B0B)},
        {Faulty("retry table refused", {Strike(FaultKind::kStatus, kSecurity, proto::sec::kReadTable, 2, 1)}, 3217,
                0x1902)},
        {Faulty("read/write: drive pulled", {Strike(FaultKind::kPull, kRead10, {}, 20, 1)}, 3144, 0x1202)},
    };
}

class DomainQcFaultMatrix : public testing::TestWithParam<QcRow> {};

TEST_P(DomainQcFaultMatrix, TheChangedDriveAloneFailsWithItsStepsResult) {
    const QcRow& row = GetParam();
    const ProducedDrives& built = row.built();
    ASSERT_EQ(built.exitCode(), 0) << "production built the drives";
    txktest::TempFolder folder;
    built.copyInto(folder.path());
    if (row.changeFlash) row.changeFlash(folder.path());
    StartRun run(folder.path(), row.drives, {}, Devices::kEmulator, Sequencer::kDomain);
    if (row.changeDrive) {
        run.drive(kFaultyDrive).adjust(row.changeDrive);
        run.drive(kFaultyDrive).replug();
    }
    ExpectOnlyTheFaultyDriveFails(run, "qc.ini", row.fault);
}

std::string RowName(const testing::TestParamInfo<QcRow>& info) { return TestNameOf(info.param.fault.step); }

INSTANTIATE_TEST_SUITE_P(ChangedDrive, DomainQcFaultMatrix, testing::ValuesIn(ChangedDriveRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Fault, DomainQcFaultMatrix, testing::ValuesIn(FaultRows()), RowName);

}  // namespace
