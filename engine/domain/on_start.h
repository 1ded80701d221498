// The test sequencer of one slot whose drive is partitioned by a domain layout: one object per
// job, one entry called on the job's worker thread. Its production run reconfigures the drive's
// domains, builds the hidden security area around a fresh device key, proves the key through a
// secure session and writes the configuration record with the information block; its QC run
// checks all of it. TestItem and ErrCode live in the slot record, as for the first sequencer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/domain/mat_table.h"
#include "engine/sequencer/sequencer_slot.h"
#include "media/hidden_security_data.h"
#include "media/media_slot.h"
#include "platform/sync/sync.h"
#include "records/domain_layout.h"
#include "records/slot_data.h"

class CTextFileWriter;

class COnStart {
public:
    COnStart(uint8_t slot, uint8_t qcFlag);
    ~COnStart();
    COnStart(const COnStart&) = delete;
    COnStart& operator=(const COnStart&) = delete;

    // Entries, one per job. OnStart: 0, or TestItem << 8 | the failing step's number.
    int OnStart(plat::RecursiveLock* serialLock, plat::RecursiveLock* keyLock);
    // 0; a step number 1-16; or 0x1000 | the low byte of the preformat's own result.
    int OnPrefomat();
    int LockTest(uint8_t expectLocked);
    void Report();

    int RunTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* keyLock);
    int RunPreformat();
    void LoadTestSettings();
    void InitMembers();

    void SetError(uint16_t code);
    // SetError(code), then result: the shape of every failing check.
    int FailWith(uint16_t code, int result) { return Shared.FailWith(code, result); }
    void ReportError();
    void ReportMessage(unsigned stringId);

    // First steps and device pages.
    int TestInit();
    // Layout mode 8: the public part's size for this drive; 0, or 9 [3201] when it leaves no
    // private part in domain 1.
    int FitPublicPart();
    int TestCheckFlash();
    int CheckFirmwareDate();
    int OrderLunLetters();
    int WaitDeviceReady(uint8_t letter);
    static int IsDrivePresent(uint8_t letter);
    static int IsPhysicalDrivePresent(int driveNumber);
    // The drive's "IF2R" values (readConfig 1 only), "INFO" and "IF2F" pages, "RD" page and
    // information block: 0 or the failing check's number.
    int ReadDevicePages(uint8_t selector, uint8_t letter, uint8_t readConfig);
    // The first of the slot's layout domains whose kind (byKind non-zero) or id equals value:
    // 0 with *index := its position, else 1 with *index := 0xFF.
    int FindDomain(uint8_t byKind, uint8_t value, uint8_t* index);
    // Read/write test of LUN k (0-7).
    int TestReadWrite(uint8_t lun);
    int IsBadBlockExist();  // non-zero when flash blocks went bad during the run

    // Production sequence.
    int DoMPTest(plat::RecursiveLock* serialLock, plat::RecursiveLock* keyLock);
    int TestDevGetChangeDomainLarge(uint8_t letter, uint8_t kindA, uint8_t kindB, uint32_t sizeB, uint32_t* capacity);
    int DevDoWriteInfo(uint8_t letter, TMatTable record, plat::RecursiveLock* serialLock, const std::string& text,
                       uint32_t mask);
    int UpdateInfoTiming(uint8_t* page, uint8_t letter, const std::string& path, const std::string& secondPath);
    int TestReadWriteHidden(uint8_t letter, uint32_t sectors);
    int TestWriteHiddenArea(uint8_t letter, uint8_t sizeIndex, uint8_t slotA, uint8_t slotB, uint8_t type,
                            uint8_t makeKey, plat::RecursiveLock* keyLock);
    int RewriteInfoPages(uint8_t letter);
    int SetHiddenDomainIndex(uint8_t letter, uint8_t flag);
    int TestDeviceRSAFunction(uint8_t letter, plat::RecursiveLock* keyLock);
    // key: 7 bytes (the customer key and three zero bytes).
    int WriteCustomizeFile(uint8_t letter, uint16_t firstSector, uint16_t count, const uint8_t* key,
                           const std::string& path);
    int TestBuildDeviceDrive(uint8_t letter);

    // QC sequence.
    int DoQCTest(plat::RecursiveLock* keyLock);
    int TestCheckCustomerInfo(uint8_t letter);
    int TestCheckDomain(uint8_t letter);
    int TestCapacity(uint8_t letter);
    int SelectLunSettings(uint8_t lun);
    int CheckCustomizeFile(uint8_t letter, uint16_t firstSector, uint16_t count, const uint8_t* key,
                           const std::string& path);
    int TestCompareImage(uint8_t letter, const std::string& path, int kind);
    int TestCompareFolder(uint8_t letter, const std::string& folder);
    int CheckVolumes(uint8_t letter);
    int CheckFreeSpace(uint8_t letter, uint8_t mode);
    int ReadPartitionTable(uint8_t letter, uint32_t& start);
    bool CheckMbr(uint8_t letter, const uint8_t* sector);
    int CheckBootSector(uint8_t letter, uint32_t volumeStart, uint8_t mode, uint8_t lockPartition);

    // The state and steps shared with the first sequencer; the members below of the same names
    // are this object's view of it.
    CSequencerSlot Shared;

    uint8_t DebugFlag;  // non-zero: the configuration translation writes its debug file
    uint8_t Spare;
    std::string DebugText[3];
    uint32_t BlockCount;
    uint16_t BlockSize;
    uint8_t& PhysicalDriveFlag{Shared.PhysicalDriveFlag};
    uint8_t& SlotId{Shared.SlotId};
    uint8_t& QcFlag{Shared.QcFlag};
    TSlotData*& Slot{Shared.Slot};
    std::unique_ptr<CTextFileWriter>& Writer{Shared.Writer};
    uint8_t& DriveLetter{Shared.DriveLetter};
    uint8_t DeviceMode;
    std::string& LunFolder{Shared.LunFolder};
    std::string& LunImage{Shared.LunImage};
    std::string& LunVolumeLabel{Shared.LunVolumeLabel};
    uint8_t& LunFileSystem{Shared.LunFileSystem};
    uint32_t& LunMinCapacity{Shared.LunMinCapacity};
    uint32_t& LunMaxCapacity{Shared.LunMaxCapacity};
    uint32_t (&LateBadBlockResult)[2]{Shared.LateBadBlockResult};
    TMatTable ConfigTable;
    THiddenSecurityData HiddenArea;
    // From the drive's "IF2R" page (the record in force).
    uint16_t UnitSectors;
    uint32_t DeviceCapacity;
    uint16_t ConfigSignature;
    uint8_t ConfigFlags[4];
    uint32_t OuterSectors;
    uint32_t HiddenDomainSectors;
    uint8_t FileSystem1;
    uint8_t FileSystem2;
    uint32_t& MinCapacityLun0{Shared.MinCapacityLun0};
    uint32_t& MaxCapacityLun0{Shared.MaxCapacityLun0};
    uint32_t& MinCapacityLun1{Shared.MinCapacityLun1};
    uint32_t& MaxCapacityLun1{Shared.MaxCapacityLun1};
    int32_t& QcReadWriteTimes{Shared.QcReadWriteTimes};
    int32_t& ClusterSize{Shared.ClusterSize};
    int32_t& MbrOption{Shared.MbrOption};
    int32_t& ActivatePartition{Shared.ActivatePartition};
    int32_t& BsVolumeLabel{Shared.BsVolumeLabel};
    uint8_t& CheckLateBadBlock{Shared.CheckLateBadBlock};
    int32_t& LateBadBlockLimit{Shared.LateBadBlockLimit};
    uint8_t SerialForm;

    // The logical block length of the drive under test divided by 512. Kept per slot: every
    // slot formats its own drive at the same time.
    uint32_t& SectorsPerBlock{Shared.SectorsPerBlock};
    // This slot's partition start offsets and formatted volume start, handed to the formatter,
    // the copier and the writers.
    TMediaSlot Media;
    // This slot's copy of the parameter file's domain layout, taken when the run starts: the
    // steps round and fill in its sizes for this drive alone.
    TDomainLayout Layout;
};
