// A fault on one drive of sixteen in each step of a QC Start on drives that production built:
// that drive alone fails, with the error of the step, and the run ends. A check that reads wrong
// data must fail the drive, never pass it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "records/globals.h"
#include "device/protocol.h"
#include "tests/integration/engine/support/produced_drives.h"
#include "tests/integration/engine/support/fault_matrix.h"
#include "tests/integration/engine/support/layouts.h"

namespace {

using namespace integration;
using emu::FaultKind;

constexpr uint8_t kTestUnitReady = 0x00, kRequestSense = 0x03, kInquiry = 0x12, kReadCapacity = 0x25,
                  kRead10 = 0x28, kWrite10 = 0x2A, kModeSense = 0x5A, kVendor = 0x06;
constexpr uint8_t kPage = proto::kSubReadInfoBlock, kFlashId = proto::kSubFlashId, kDirectOp = proto::kSubDirectOp,
                  kVendorRead = proto::kSubVendorRead;

// The vendor page reads of the first step, in the order it sends them: the identity and
// info-page checks and the LUN order each read the information block, then "INFO", "RD" and
// the information block again, and the flash details read "RD" and the information block.
constexpr int kIdentityBlock = 1, kInfoCheckBlock = 2, kLunOrderBlock = 3, kInfoPage = 4, kRdPage = 5,
              kInfoBlock = 6, kFlashRdPage = 7;
// READ(10) commands of the read/write test in a QC Start: two regions of 16 chunks, each read
// twice for its backup and once to compare; the folder compare reads next.
constexpr int kFirstCompareRead = 65, kFirstFolderRead = 97;
// READ CAPACITY: the first step, the read/write test's two, then one for each volume view
// (the folder compare's content and size walks, the free-space check, the boot-sector check and
// its label), and the file-system type check last.
constexpr int kContentView = 4, kSizeView = 5, kFreeSpaceView = 6, kLabelView = 8, kFileSystemCapacity = 9;
// A LUN's image compare reads after its read/write test. Of a FAT image it reads the drive's
// boot sector first, then the FAT copies, the root directory and the data area, each from its
// first piece on. In mode 8 the read/write test and the folder compare of the secure area read
// after the public image. The password commands: the state read, the change, the state read
// after it, and the same again to clear the password.
constexpr int kFirstImageRead = 97, kImageFatRead = 98, kImageRootRead = 99, kImageDataRead = 100;
constexpr int kFirstSecureRead = 194, kFirstSecureFolderRead = 290;
constexpr uint8_t kDiskStatus = proto::kOpDiskStatus, kSetPassword = proto::kOpSetPassword;
constexpr int kClearingChange = 2, kClearedState = 3;
// The write-protect bit stands in byte 3 of the MODE SENSE answer, the device-specific parameter.
constexpr uint32_t kWriteProtectByte = 3;

// Byte offset of the data that the nth matching command and times - 1 more deliver is read wrong.
emu::Fault Flip(uint8_t opcode, std::optional<uint8_t> subcode, int nth, uint32_t offset, uint8_t mask = 0x01,
                int times = 1) {
    emu::Fault fault = Strike(FaultKind::kFlipBits, opcode, subcode, nth, times);
    fault.flipOffset = offset;
    fault.flipMask = mask;
    return fault;
}

emu::Fault NotReady(uint8_t opcode, int nth) {
    emu::Fault fault = Strike(FaultKind::kStatus, opcode, {}, nth);
    fault.sense = {0x02, 0x3A, 0x00};
    return fault;
}

// A FAT image of 8 MB (FAT12 or FAT16, as mkfs.fat chooses) holding one small file, made once:
// every folder gets the same bytes, volume serial and time stamps included.
const fs::path& FatImage() {
    static const txktest::TempFolder made;
    static const fs::path image = [] {
        std::ofstream(made.path() / "readme.txt") << "The public image of the QC fault matrix.\n";
        const std::string make = "cd '" + made.path().string() +
                                 "' && mkfs.fat -C -n PUBLIC fat.img 8192 >/dev/null"
                                 " && mcopy -i fat.img readme.txt ::readme.txt";
        EXPECT_EQ(std::system(make.c_str()), 0) << make;
        return made.path() / "fat.img";
    }();
    return image;
}

// The samples with a FAT image instead of the folder: production writes it to the disk, QC
// compares it region by region.
void UseFatImage(const fs::path& folder) {
    for (const char* file : {"production.ini", "qc.ini"}) {
        SetKey(folder, file, "Misc", "Source Image", ".\\fat.img");
        SetKey(folder, file, "Misc", "Source Folder", "");
    }
    fs::copy_file(FatImage(), folder / "fat.img");
}

const ProducedDrives& SampleDrives() {
    static const ProducedDrives drives(kMatrixDrives, nullptr);
    return drives;
}

StepFault Row(const char* step, std::vector<emu::Fault> faults, uint16_t error, int workType = WORK_TEST) {
    StepFault row;
    row.step = step;
    row.workType = workType;
    row.faults = std::move(faults);
    row.error = error;
    return row;
}

uint32_t Lba(const emu::LogEntry& e) {
    return uint32_t(e.cdb[2]) << 24 | uint32_t(e.cdb[3]) << 16 | uint32_t(e.cdb[4]) << 8 | e.cdb[5];
}
uint32_t Blocks(const emu::LogEntry& e) { return uint32_t(e.cdb[7]) << 8 | e.cdb[8]; }
// The sector commands of the system carry the marker in the CDB; the volume view's reads do not.
bool IsMarkedRead(const emu::LogEntry& e, uint32_t blocks) {
    return e.cdb[0] == kRead10 && e.cdb[proto::kMarkerFirstOffset] == proto::kMarkerFirst && Blocks(e) == blocks;
}

// Where reads stand among the READ(10) commands that the faulty drive gets in the test phase of
// a QC Start without faults. The folder compare's content walk opens its volume view with the
// fourth READ CAPACITY and compares the sample folder's files in name order, so its last read
// is the data of "readme.txt"; the size walk opens the next view. The volume checks read the
// partition table (one sector), the boot sector (six) and the root directory (two) themselves,
// then the label's volume view reads that root directory again.
struct PhaseReads {
    int lastContentRead = 0, contentWalkReads = 0;
    int partitionTable = 0, bootSector = 0, rootDirectory = 0, labelRoot = 0;
};

PhaseReads FindReads(const ProducedDrives& drives) {
    txktest::TempFolder folder;
    drives.copyInto(folder.path());
    StartRun run(folder.path(), kMatrixDrives);
    run.beforePhase = [&](int) { run.drive(kFaultyDrive).clearLog(); };
    EXPECT_EQ(run.start("qc.ini").stop, "");
    PhaseReads at;
    int reads = 0, capacities = 0;
    uint32_t rootLba = 0;
    for (const emu::LogEntry& e : run.drive(kFaultyDrive).log()) {
        if (e.cdb[0] == kReadCapacity && ++capacities == kSizeView) at.lastContentRead = reads;
        if (e.cdb[0] != kRead10) continue;
        ++reads;
        if (capacities == kContentView) ++at.contentWalkReads;
        if (!at.partitionTable && IsMarkedRead(e, 1)) at.partitionTable = reads;
        if (!at.bootSector && IsMarkedRead(e, 6)) at.bootSector = reads;
        if (!at.rootDirectory && IsMarkedRead(e, 2)) {
            at.rootDirectory = reads;
            rootLba = Lba(e);
        } else if (at.rootDirectory && !at.labelRoot && Lba(e) == rootLba) {
            at.labelRoot = reads;
        }
    }
    EXPECT_NE(at.lastContentRead, 0) << "the folder compare reads what it is expected to read";
    EXPECT_NE(at.labelRoot, 0) << "the volume checks read what they are expected to read";
    return at;
}

void ExpectEachRow(const ProducedDrives& drives, const std::vector<StepFault>& rows,
                   ParameterChange qcChange = nullptr, int driveCount = kMatrixDrives,
                   Devices devices = Devices::kEmulator) {
    ASSERT_EQ(drives.exitCode(), 0) << "production built the drives";
    for (const StepFault& row : rows) {
        txktest::TempFolder folder;
        drives.copyInto(folder.path());
        if (qcChange) qcChange(folder.path());
        StartRun run(folder.path(), driveCount, {}, devices);
        ExpectOnlyTheFaultyDriveFails(run, "qc.ini", row);
    }
}

TEST(QcFaultMatrix, IdentityAndLunOrderFailTheFaultyDriveAlone) {
    ExpectEachRow(SampleDrives(), {
        Row("inquiry: refused", {Strike(FaultKind::kStatus, kInquiry)}, 3177),
        Row("inquiry: drive pulled", {Strike(FaultKind::kPull, kInquiry)}, 3177),
        Row("identity: drive pulled", {Strike(FaultKind::kPull, kVendor, kPage, kIdentityBlock)}, 3013),
        Row("identity: information block refused", {Strike(FaultKind::kStatus, kVendor, kPage, kIdentityBlock)}, 3013),
        Row("identity: flash type read wrong", {Flip(kVendor, kPage, kIdentityBlock, proto::info::kFlashType)}, 3013),
        Row("info check: transport error", {Strike(FaultKind::kTransport, kVendor, kPage, kInfoCheckBlock)}, 3013),
        Row("LUN order: information block refused", {Strike(FaultKind::kStatus, kVendor, kPage, kLunOrderBlock)}, 3033),
        Row("LUN order: signature read wrong", {Flip(kVendor, kPage, kLunOrderBlock, 196)}, 3033),
        Row("LUN order: LUN number read wrong", {Flip(kVendor, kPage, kLunOrderBlock, 385)}, 3033),
    });
}

TEST(QcFaultMatrix, ReadinessPagesAndFlashDetailsFailTheFaultyDriveAlone) {
    ExpectEachRow(SampleDrives(), {
        Row("wait ready: no medium", {NotReady(kTestUnitReady, 1)}, 3014),
        Row("wait ready: hardware error", {Strike(FaultKind::kStatus, kTestUnitReady)}, 3015),
        Row("wait ready: transport error", {Strike(FaultKind::kTransport, kTestUnitReady)}, 3015),
        Row("INFO page: refused", {Strike(FaultKind::kStatus, kVendor, kPage, kInfoPage)}, 3034),
        Row("INFO page: signature read wrong", {Flip(kVendor, kPage, kInfoPage, 196)}, 3034),
        Row("RD page: refused", {Strike(FaultKind::kStatus, kVendor, kPage, kRdPage)}, 3035),
        Row("RD page: validity byte read wrong", {Flip(kVendor, kPage, kRdPage, 0)}, 3035),
        Row("information block: drive pulled", {Strike(FaultKind::kPull, kVendor, kPage, kInfoBlock)}, 3033),
        Row("information block: controller read wrong", {Flip(kVendor, kPage, kInfoBlock, 454)}, 3020),
        Row("firmware date: year read wrong",
            {Flip(kVendor, kPage, kInfoBlock, proto::info::kFirmwareYear, 0x10)}, 3005),
        Row("flash ID: refused", {Strike(FaultKind::kStatus, kVendor, kFlashId)}, 3030),
        Row("flash ID: drive pulled", {Strike(FaultKind::kPull, kVendor, kFlashId)}, 3030),
        Row("flash status: transport error", {Strike(FaultKind::kTransport, kVendor, kDirectOp)}, 3030),
        Row("flash details: RD page read wrong", {Flip(kVendor, kPage, kFlashRdPage, 0)}, 3030),
        Row("capacity: refused", {Strike(FaultKind::kStatus, kReadCapacity, {}, 1, 1)}, 3175),
    });
}

TEST(QcFaultMatrix, QcChecksFailTheFaultyDriveAlone) {
    ExpectEachRow(SampleDrives(), {
        Row("build family: version read wrong", {Flip(kVendor, kPage, kInfoPage, 141, 0x10)}, 3009),
        Row("mode: INFO mode read wrong", {Flip(kVendor, kPage, kInfoPage, proto::info::kMode)}, 3052),
        Row("LUN layout: device mode read wrong",
            {Flip(kVendor, kPage, kInfoBlock, proto::info::kDeviceMode, 0x04)}, 3178),
        Row("customer data: vendor id read wrong", {Flip(kVendor, kPage, kInfoBlock, proto::info::kVid)}, 3053),
        Row("customer data: manufacturer read wrong", {Flip(kVendor, kPage, kInfoBlock, 46)}, 3060),
        Row("customer data: revision read wrong", {Flip(kVendor, kPage, kInfoBlock, 184)}, 3059),
        Row("domain: hidden marker read wrong", {Flip(kVendor, kPage, kInfoPage, proto::info::kPreformatMarker)}, 3089),
        Row("domain: hidden size read wrong", {Flip(kVendor, kPage, kInfoPage, proto::info::kHiddenSize + 2)}, 3081),
        Row("hidden image: refused", {Strike(FaultKind::kStatus, kVendor, kVendorRead)}, 3170),
        Row("hidden image: transport error", {Strike(FaultKind::kTransport, kVendor, kVendorRead)}, 3170),
        Row("hidden image: drive pulled", {Strike(FaultKind::kPull, kVendor, kVendorRead)}, 3170),
        Row("hidden image: read wrong", {Flip(kVendor, kVendorRead, 1, 100)}, 3143),
        Row("hidden image: flash layout read wrong", {Flip(kVendor, kPage, kRdPage, 21, 0x04)}, 3143),
    });
}

TEST(QcFaultMatrix, ReadWriteTestAndFolderCompareFailTheFaultyDriveAlone) {
    const PhaseReads at = FindReads(SampleDrives());
    // One byte of the file's data read wrong by the walk and by its second try.
    const std::vector<emu::Fault> fileReadWrong = {Flip(kRead10, {}, at.lastContentRead, 10),
                                                   Flip(kRead10, {}, at.lastContentRead + at.contentWalkReads, 10)};
    ExpectEachRow(SampleDrives(), {
        Row("read/write: no medium", {NotReady(kTestUnitReady, 2)}, 3014),
        Row("read/write: capacity refused", {Strike(FaultKind::kStatus, kReadCapacity, {}, 2)}, 3175),
        Row("read/write: backup read refused", {Strike(FaultKind::kStatus, kRead10)}, 3170),
        Row("read/write: writes fail in transport", {Strike(FaultKind::kTransport, kWrite10, {}, 3)}, 3170),
        Row("read/write: pattern read back wrong", {Flip(kRead10, {}, kFirstCompareRead, 100, 0x01, 0)}, 3172),
        Row("read/write: drive pulled", {Strike(FaultKind::kPull, kRead10, {}, 20, 1)}, 3144),
        Row("folder compare: reads refused", {Strike(FaultKind::kStatus, kRead10, {}, kFirstFolderRead)}, 3148),
        Row("folder compare: read wrong", {Flip(kRead10, {}, kFirstFolderRead, 100, 0x01, 0)}, 3148),
        Row("folder compare: file data read wrong", fileReadWrong, 3148),
        Row("folder compare: drive pulled", {Strike(FaultKind::kPull, kRead10, {}, kFirstFolderRead + 5, 1)}, 3148),
    });
}

TEST(QcFaultMatrix, VolumeChecksFailTheFaultyDriveAlone) {
    const PhaseReads at = FindReads(SampleDrives());
    ExpectEachRow(SampleDrives(), {
        Row("free space: volume unreadable", {Strike(FaultKind::kStatus, kReadCapacity, {}, kFreeSpaceView, 1)}, 3122),
        Row("partition table: refused", {Strike(FaultKind::kStatus, kRead10, {}, at.partitionTable)}, 3125),
        Row("partition table: drive pulled", {Strike(FaultKind::kPull, kRead10, {}, at.partitionTable)}, 3125),
        Row("partition table: transport error", {Strike(FaultKind::kTransport, kRead10, {}, at.partitionTable)}, 3125),
        Row("partition table: signature read wrong", {Flip(kRead10, {}, at.partitionTable, 510)}, 3110),
        Row("partition table: start read wrong", {Flip(kRead10, {}, at.partitionTable, 454, 0x10)}, 3117),
        Row("partition table: sense refused", {Strike(FaultKind::kStatus, kRequestSense, {}, 3, 1)}, 3125),
        Row("boot sector: refused", {Strike(FaultKind::kStatus, kRead10, {}, at.bootSector)}, 3116),
        Row("boot sector: drive pulled", {Strike(FaultKind::kPull, kRead10, {}, at.bootSector)}, 3116),
        Row("boot sector: cluster size read wrong", {Flip(kRead10, {}, at.bootSector, 13)}, 3120),
        Row("boot sector: signature read wrong", {Flip(kRead10, {}, at.bootSector, 511)}, 3117),
        Row("root directory: refused", {Strike(FaultKind::kStatus, kRead10, {}, at.rootDirectory)}, 3121),
        Row("volume label: volume unreadable", {Strike(FaultKind::kStatus, kReadCapacity, {}, kLabelView, 1)}, 3122),
        Row("volume label: drive pulled", {Strike(FaultKind::kPull, kReadCapacity, {}, kLabelView)}, 3122),
        Row("volume label: read wrong", {Flip(kRead10, {}, at.labelRoot, 0)}, 3123),
        Row("file system: capacity refused",
            {Strike(FaultKind::kStatus, kReadCapacity, {}, kFileSystemCapacity)}, 3175),
    });
}

TEST(QcFaultMatrix, ImageAndSecureAreaChecksFailTheFaultyDriveAlone) {
    const ProducedDrives modeEight(kMatrixDrives, UseSecureArea);
    ExpectEachRow(modeEight, {
        Row("domain: public size read wrong", {Flip(kVendor, kPage, kInfoPage, proto::info::kPublicSize + 2)}, 3082),
        Row("image compare: reads refused", {Strike(FaultKind::kStatus, kRead10, {}, kFirstImageRead)}, 3170),
        Row("image compare: read wrong", {Flip(kRead10, {}, kFirstImageRead + 5, 100)}, 3143),
        Row("image compare: drive pulled", {Strike(FaultKind::kPull, kRead10, {}, kFirstImageRead + 20, 1)}, 3170),
        Row("secure area: state unreadable", {Strike(FaultKind::kStatus, kDiskStatus)}, 3191),
        Row("secure area: password refused", {Strike(FaultKind::kStatus, kSetPassword)}, 3191),
        Row("secure area: pattern read back wrong", {Flip(kRead10, {}, kFirstSecureRead + 32, 100, 0x01, 0)}, 3172),
        Row("secure area: folder read wrong", {Flip(kRead10, {}, kFirstSecureFolderRead, 100, 0x01, 0)}, 3148),
        Row("secure area: password not cleared", {Strike(FaultKind::kStatus, kSetPassword, {}, kClearingChange)}, 3190),
        Row("secure area: drive pulled while clearing",
            {Strike(FaultKind::kPull, kDiskStatus, {}, kClearedState)}, 3190),
    });
}

// The fault on the commands to one LUN of the drive only.
emu::Fault OnLun(emu::Fault fault, uint8_t lun) {
    fault.lun = lun;
    return fault;
}

// The drive's mode must be one QC knows: an information block that reads mode 0xFF (a mode of
// one disk, as the drives have, but no layout QC checks).
TEST(QcFaultMatrix, AnUnknownModeFailsTheFaultyDriveAlone) {
    ExpectEachRow(SampleDrives(), {
        Row("mode: device mode read as 0xFF", {Flip(kVendor, kPage, kInfoBlock, proto::info::kDeviceMode, 0x03 ^ 0xFF)},
            3022),
    });
}

// A CD-ROM (LUN 0 of mode 21) or floppy (LUN 1 of mode 4) image is compared with the drive from
// the LUN's first READ(10) on: those LUNs have no read/write test. Two letters a drive leave room
// for eight drives.
TEST(QcFaultMatrix, CdromAndFloppyImageComparesFailTheFaultyDriveAlone) {
    constexpr int kTwoLetters = kMatrixDrives / 2;
    const ProducedDrives cdrom(kTwoLetters, UseCdromImage);
    ExpectEachRow(cdrom, {
        Row("CD-ROM image compare: reads refused", {OnLun(Strike(FaultKind::kStatus, kRead10), 0)}, 3170),
        Row("CD-ROM image compare: read wrong", {OnLun(Flip(kRead10, {}, 3, 100), 0)}, 3143),
        Row("CD-ROM image compare: drive pulled", {OnLun(Strike(FaultKind::kPull, kRead10, {}, 5, 1), 0)}, 3170),
    }, nullptr, kTwoLetters);
    const ProducedDrives floppy(kTwoLetters, UseFloppyImage);
    ExpectEachRow(floppy, {
        Row("floppy image compare: reads refused", {OnLun(Strike(FaultKind::kStatus, kRead10), 1)}, 3170),
        Row("floppy image compare: read wrong", {OnLun(Flip(kRead10, {}, 3, 100), 1)}, 3143),
        Row("floppy image compare: drive pulled", {OnLun(Strike(FaultKind::kPull, kRead10, {}, 5, 1), 1)}, 3170),
    }, nullptr, kTwoLetters);
}

// Root entry 1 is the file's; bytes 18-19 of an entry, its last-access date, are not compared.
constexpr uint32_t kSecondRootEntry = 32;

TEST(QcFaultMatrix, FatImageCompareFailsTheFaultyDriveAlone) {
    const ProducedDrives fatImage(kMatrixDrives, UseFatImage);
    ExpectEachRow(fatImage, {
        Row("image compare: boot sector unreadable", {Strike(FaultKind::kStatus, kRead10, {}, kFirstImageRead)}, 3126),
        Row("image compare: boot sector's geometry read wrong", {Flip(kRead10, {}, kFirstImageRead, 20)}, 3126),
        Row("image compare: boot sector's maker name read wrong", {Flip(kRead10, {}, kFirstImageRead, 3)}, 3143),
        Row("image compare: FAT read wrong", {Flip(kRead10, {}, kImageFatRead, 100)}, 3143),
        Row("image compare: root entry read wrong", {Flip(kRead10, {}, kImageRootRead, kSecondRootEntry)}, 3143),
        Row("image compare: file data read wrong", {Flip(kRead10, {}, kImageDataRead, 10)}, 3143),
        Row("image compare: data area refused", {Strike(FaultKind::kTransport, kRead10, {}, kImageDataRead)}, 3170),
        Row("image compare: drive pulled", {Strike(FaultKind::kPull, kRead10, {}, kImageDataRead + 10, 1)}, 3170),
    });
}

// The QC file compares the flash count with what the drives have, one chip enable each.
void CompareFlashCount(const fs::path& folder) { SetKey(folder, "qc.ini", "Configuration", "Flash Pieces", "1"); }

TEST(QcFaultMatrix, FlashCheckFailsTheFaultyDriveAlone) {
    ExpectEachRow(SampleDrives(), {
        Row("flash check: chip enables read wrong", {Flip(kVendor, kDirectOp, 1, 7, 0x02)}, 3051),
    }, CompareFlashCount);
}

void WithLockTest(const fs::path& folder) { SetKey(folder, "qc.ini", "TestItemOption", "Do HW Lock test", "1"); }

// With the lock test the unlock job shows, counts and logs what the test and lock jobs found.
TEST(QcFaultMatrix, LockTestFailsTheFaultyDriveAlone) {
    ExpectEachRow(SampleDrives(), {
        Row("QC test before the lock test: hidden image read wrong", {Flip(kVendor, kVendorRead, 1, 100)},
            3143),
        Row("QC test before the lock test: drive pulled", {Strike(FaultKind::kPull, kVendor, kVendorRead)}, 3170),
        Row("lock phase: switch unreadable", {Strike(FaultKind::kStatus, kModeSense)}, 4050, WORK_LOCK_TEST),
        Row("lock phase: switch read as open", {Flip(kModeSense, {}, 1, kWriteProtectByte, proto::kWriteProtectBit)},
            4050, WORK_LOCK_TEST),
        Row("unlock phase: switch read as locked", {Flip(kModeSense, {}, 1, kWriteProtectByte, proto::kWriteProtectBit)},
            4050, WORK_UNLOCK_TEST),
        Row("unlock phase: drive pulled", {Strike(FaultKind::kPull, kModeSense)}, 4050, WORK_UNLOCK_TEST),
    }, WithLockTest);
}

// The real-drive backend meets the same faults below its SG_IO call, as the kernel's host errors
// and a vanished device.
TEST(QcFaultMatrix, FaultsBelowTheRealDrivesIoctlFailTheFaultyDriveAlone) {
    ExpectEachRow(SampleDrives(),
                  {
                      Row("wait ready: transport error", {Strike(FaultKind::kTransport, kTestUnitReady)}, 3015),
                      Row("hidden image: drive pulled", {Strike(FaultKind::kPull, kVendor, kVendorRead)}, 3170),
                      Row("read/write: drive pulled", {Strike(FaultKind::kPull, kRead10, {}, 20, 1)}, 3144),
                  },
                  nullptr, kMatrixDrives, Devices::kSg);
}

}  // namespace
