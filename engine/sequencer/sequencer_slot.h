// What both test sequencers of a slot share: the slot, its writer and letters, the content
// settings of the LUN under test, and the steps that behave the same in both. The first
// sequencer derives from it; the domain sequencer holds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "records/slot_data.h"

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

// The two checks of a volume that differ between the sequencers.
struct TVolumeChecks {
    std::function<int(uint8_t letter)> FreeSpace;
    std::function<int(uint8_t letter, uint32_t volumeStart)> BootSector;
};

// The steps of the preformat run that differ between the sequencers.
struct TPreformatSteps {
    // The information block just read (1024 bytes): non-zero refuses it (no check when empty).
    std::function<int(const uint8_t* block)> CheckInfoBlock;
    std::function<int(uint8_t selector, uint8_t letter)> ReadDevicePages;
    // Runs after the flash-maker check: 0, or the run's result.
    std::function<int()> FlashTest;
    uint8_t SequencerKind;  // handed to the preformat
};

class CSequencerSlot {
public:
    CSequencerSlot();
    ~CSequencerSlot();
    CSequencerSlot(const CSequencerSlot&) = delete;
    CSequencerSlot& operator=(const CSequencerSlot&) = delete;

    // Every member to its start value: slot and letter 255 (none), no writer, all else 0 or
    // empty, one sector per block.
    void InitMembers();
    // Binds the object to slot's record with a writer of its own; QC run when qcFlag is non-zero.
    void Attach(uint8_t slot, uint8_t qcFlag);
    // Clears the slot's page buffers and puts the first length bytes of pages (at most the
    // buffer's 1056) into both INFO buffers.
    void TakePages(const uint8_t* pages, size_t length);

    void SetError(uint16_t code);
    // SetError(code), then result: the shape of every failing check.
    int FailWith(uint16_t code, int result) {
        SetError(code);
        return result;
    }
    void ReportError();
    void ReportMessage(unsigned stringId);
    void Report();
    int LockTest(uint8_t expectLocked);

    // The preformat entry: runs runPreformat, records and reports its outcome; endLine := the
    // debug line that ends it.
    int OnPrefomat(const std::function<int()>& runPreformat, std::string& endLine);
    // The preformat job: 0; a step number 1-19; or 0x1000 with the preformat's own step.
    int RunPreformat(const TPreformatSteps& steps);

    // The keys of the parameter file that both sequencers read.
    void LoadTestSettings();
    // Upper-cases the parameter file's two volume labels (shared by every slot).
    static void UpperCaseVolumeLabels();
    // Each LUN's drive type, which must be removable, CD-ROM or fixed: else [3177] and result.
    int RecordDriveTypes(int result);
    // QC runs: the serial number of the INFO page the run read; empty otherwise.
    void ReadSerialText();
    // After the passed steps: [3188] and 1 when blocks went bad during the run (when checked).
    int CheckLateBadBlocks();
    // A production test of a drive whose preformat failed in this Start: 0 when it did not fail,
    // else the preformat's step, with its error and TestItem TEST_ITEM_PREFORMAT.
    int CheckPreformatOfThisStart();
    int TestCheckFlash(const char* debugLine);
    int OrderLunLetters();
    int WaitDeviceReady(uint8_t letter);
    int CheckFirmwareDate();
    static int IsDrivePresent(uint8_t letter);
    static int IsPhysicalDrivePresent(int driveNumber);
    int IsBadBlockExist();  // non-zero when flash blocks went bad during the run

    int TestCompareImage(uint8_t letter, const std::string& path, int kind);
    int TestCompareFolder(uint8_t letter, const std::string& folder);
    // Free space, partition table, boot sector: 0, or 1-3 for the check that failed.
    int CheckVolumes(uint8_t letter, const TVolumeChecks& checks);
    int ReadPartitionTable(uint8_t letter, uint32_t& start);
    bool CheckMbr(uint8_t letter, const uint8_t* sector);

    uint8_t PhysicalDriveFlag;
    uint8_t SlotId;
    uint8_t QcFlag;
    TSlotData* Slot;
    std::unique_ptr<CTextFileWriter> Writer;
    uint8_t DriveLetter;
    std::string LunFolder;
    std::string LunImage;
    std::string LunVolumeLabel;
    uint8_t LunFileSystem;
    uint32_t LunMinCapacity;
    uint32_t LunMaxCapacity;
    uint32_t LateBadBlockResult[2];
    uint32_t MinCapacityLun0;
    uint32_t MaxCapacityLun0;
    uint32_t MinCapacityLun1;
    uint32_t MaxCapacityLun1;
    int32_t QcReadWriteTimes;
    int32_t ClusterSize;
    int32_t MbrOption;
    int32_t ActivatePartition;
    int32_t BsVolumeLabel;
    uint8_t CheckLateBadBlock;
    int32_t LateBadBlockLimit;
    // The logical block length of the drive under test divided by 512. Kept per slot: every
    // slot formats its own drive at the same time.
    uint32_t SectorsPerBlock;
};
