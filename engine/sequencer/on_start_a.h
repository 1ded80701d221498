// The test sequencer of one slot: one object per job, one entry called on the job's worker thread.
// Every step records what it is doing in the slot's TestItem and, when it fails, why in the
// slot's ErrCode (a string id); both live in the slot record so that they outlast the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/slot_data.h"
#include "records/test_options.h"
#include "device/nand_test.h"
#include "device/partition_modes.h"
#include "media/media_slot.h"
#include "platform/sync/sync.h"

class CTextFileWriter;

// Codes of the step now running (TSlotData::TestItem).
enum : uint16_t {
    TEST_ITEM_NONE = 0x00,
    TEST_ITEM_INITIATION = 0x10,
    TEST_ITEM_CHECK_FLASH = 0x11,
    TEST_ITEM_FLASH_READWRITE = 0x12,
    TEST_ITEM_CHANGE_DOMAIN = 0x13,
    TEST_ITEM_SECURITY_DATA = 0x14,
    TEST_ITEM_WRITE_CDROM_IMAGE = 0x15,
    TEST_ITEM_FORMAT = 0x16,
    TEST_ITEM_CHECK_CUSTOMER_DATA = 0x17,
    TEST_ITEM_COMPARE_IMAGE = 0x18,
    TEST_ITEM_TEST_CAPACITY = 0x19,
    TEST_ITEM_TEST_RSA = 0x1A,
    TEST_ITEM_CHECK_DOMAIN = 0x1B,
    TEST_ITEM_COMPARE_FOLDER = 0x1C,
    TEST_ITEM_LATE_BAD_BLOCK = 0x1D,
    TEST_ITEM_WRITE_INFO = 0x1E,
    TEST_ITEM_PREFORMAT = 0x30,
    TEST_ITEM_LOCK_TEST = 0x31,
};

class COnStart_A {
public:
    COnStart_A(uint8_t slot, uint8_t qcFlag);
    ~COnStart_A();
    COnStart_A(const COnStart_A&) = delete;
    COnStart_A& operator=(const COnStart_A&) = delete;

    // Entries, one per job.
    int OnStart(plat::RecursiveLock* serialLock, plat::RecursiveLock* spareLock);
    int OnPrefomat();
    int LockTest(uint8_t expectLocked);
    void Report();

    int RunTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* spareLock);
    void LoadTestSettings();
    void InitMembers();

    void SetError(uint16_t code);
    // SetError(code), then result: the shape of every failing check.
    int FailWith(uint16_t code, int result) {
        SetError(code);
        return result;
    }
    void ReportError();
    void ReportMessage(unsigned stringId);

    // Steps of the test run.
    // A production test of a drive whose preformat failed in this Start: 0 when it did not fail,
    // else the preformat's step, with its error and TestItem TEST_ITEM_PREFORMAT.
    int CheckPreformatOfThisStart();
    int TestInit();
    int TestCheckFlash();
    int CheckFingerPrintSetting();
    int RecordDriveTypes();
    void ReadSerialText();
    int OrderLunLetters();
    int WaitDeviceReady(uint8_t letter);
    int CheckFirmwareDate();
    int ReadDevicePages(uint8_t selector, uint8_t letter, uint8_t readInfo);
    int GetFlashParameter();
    int GetFlashInformation();
    int GetFlashCapacity(uint32_t* sectors);
    static int IsDrivePresent(uint8_t letter);
    static int IsPhysicalDrivePresent(int driveNumber);
    int DoMPTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* spareLock);
    int DoQCTest(plat::RecursiveLock* spareLock);
    int IsBadBlockExist();  // non-zero when flash blocks went bad during the run

    // The drive password: operation 0 clears it, 1 sets it, 2 clears a password whose private
    // area is not open, 4 configures the drive with value. 0 success; 1-5 or 255.
    int DevPasswordControl(uint8_t letter, uint8_t operation, uint32_t value);

    // Read/write test of LUN k (0-7): readiness, capacity, the flash timing of the "INFO" page
    // in production runs, then the build's sector test, tried twice.
    int TestReadWrite(uint8_t lun);

    // The preformat job: 0; a step number 1-19; or 0x1000 with the preformat's own step.
    int RunPreformat();

    // Where the firmware's block table ends: 0; -512 a page read failed or the flash has no
    // table to find; -1024 the table reaches the CS block.
    int CountBadBlocks();

    // Production sequence: sizes of the areas, password and size reset, content, INFO page.
    int ComputePartitionSizes();
    int DevCheckReset();
    int TestBuildDeviceDrive();
    int CopySourceFolder(uint8_t letter, uint32_t start, uint32_t length);
    int DevDoWriteInfo(uint8_t letter, plat::RecursiveLock* serialLock, const std::string& path, uint8_t mask);
    int CheckConfigureSize(uint8_t* page);
    int SetPartitionMarker(uint8_t* page);
    int UpdateInfoTiming(uint8_t* page, uint8_t letter, const std::string& path, const std::string& secondPath);
    // QC sequence: what production wrote, compared without writing the content.
    int TestCheckCustomerInfo(uint8_t letter);
    int TestCheckDomain(uint8_t letter);
    int TestCapacity(uint8_t letter);
    int TestCompareImage(uint8_t letter, const std::string& path, int kind);
    int TestCompareFolder(uint8_t letter, const std::string& folder);
    int CheckVolumes(uint8_t letter);
    int CheckFreeSpace(uint8_t letter, uint8_t mode);
    int ReadPartitionTable(uint8_t letter, uint32_t& start);
    bool CheckMbr(uint8_t letter, const uint8_t* sector);
    int CheckBootSector(uint8_t letter, uint32_t volumeStart, uint8_t mode, uint8_t lockPartition);

    uint8_t PublicHardDisk;
    uint8_t SecureHardDisk;
    CNandTest NandTest;  // the flash test of the preformat
    std::string DebugText[2];
    uint8_t PhysicalDriveFlag;
    uint8_t SlotId;
    uint8_t QcFlag;
    TSlotData* Slot;
    std::unique_ptr<CTextFileWriter> Writer;
    uint8_t DriveLetter;
    uint8_t DeviceMode;
    uint8_t TargetMode;
    uint8_t DeviceFC1;
    uint8_t DeviceFC2;
    std::string LunFolder;
    std::string LunImage;
    std::string LunVolumeLabel;
    uint8_t LunFileSystem;
    uint32_t LunMinCapacity;
    uint32_t LunMaxCapacity;
    uint32_t LateBadBlockResult[2];
    TTestOptions Options;
    TModeDescriptor ModeDescriptor;
    uint32_t UnitSectors;
    uint32_t MinCapacityLun0;
    uint32_t MaxCapacityLun0;
    uint32_t MinCapacityLun1;
    uint32_t MaxCapacityLun1;
    int32_t FingerPrintSensor;
    uint8_t SparklingLed;
    uint8_t IdleOnLed;
    int32_t QcReadWriteTimes;
    int32_t ClusterSize;
    int32_t MbrOption;
    int32_t ActivatePartition;
    int32_t BsVolumeLabel;
    uint8_t CheckLateBadBlock;
    int32_t LateBadBlockLimit;
    uint8_t SerialForm;

    // The logical block length of the drive under test divided by 512. Kept per slot: every
    // slot formats its own drive at the same time.
    uint32_t SectorsPerBlock;

    // Production and QC sequences.
    uint32_t PublicSectors = 0;  // size of the first area, in sectors
    // This slot's partition start offset and formatted volume start, handed to the formatter,
    // the copier and the writers.
    TMediaSlot Media;
};
