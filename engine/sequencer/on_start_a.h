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
#include "engine/sequencer/sequencer_slot.h"
#include "media/media_slot.h"
#include "platform/sync/sync.h"

class CTextFileWriter;

class COnStart_A : public CSequencerSlot {
public:
    COnStart_A(uint8_t slot, uint8_t qcFlag);
    ~COnStart_A();
    COnStart_A(const COnStart_A&) = delete;
    COnStart_A& operator=(const COnStart_A&) = delete;

    // Entries, one per job.
    int OnStart(plat::RecursiveLock* serialLock, plat::RecursiveLock* spareLock);
    int OnPrefomat();

    int RunTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* spareLock);
    void LoadTestSettings();
    void InitMembers();

    // Steps of the test run.
    int TestInit();
    int TestCheckFlash() { return CSequencerSlot::TestCheckFlash("** COnStart_A::TestInit"); }
    int CheckFingerPrintSetting();
    int RecordDriveTypes() { return CSequencerSlot::RecordDriveTypes(11); }
    int ReadDevicePages(uint8_t selector, uint8_t letter, uint8_t readInfo);
    int GetFlashParameter();
    int GetFlashInformation();
    int GetFlashCapacity(uint32_t* sectors);
    int DoMPTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* spareLock);
    int DoQCTest(plat::RecursiveLock* spareLock);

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
    int CheckVolumes(uint8_t letter);
    int CheckFreeSpace(uint8_t letter, uint8_t mode);
    int CheckBootSector(uint8_t letter, uint32_t volumeStart, uint8_t mode, uint8_t lockPartition);

    uint8_t PublicHardDisk;
    uint8_t SecureHardDisk;
    CNandTest NandTest;  // the flash test of the preformat
    std::string DebugText[2];
    uint8_t DeviceMode;
    uint8_t TargetMode;
    uint8_t DeviceFC1;
    uint8_t DeviceFC2;
    TTestOptions Options;
    TModeDescriptor ModeDescriptor;
    uint32_t UnitSectors;
    int32_t FingerPrintSensor;
    uint8_t SparklingLed;
    uint8_t IdleOnLed;
    uint8_t SerialForm;

    // Production and QC sequences.
    uint32_t PublicSectors = 0;  // size of the first area, in sectors
    // This slot's partition start offset and formatted volume start, handed to the formatter,
    // the copier and the writers.
    TMediaSlot Media;
};
