#include "engine/domain/on_start.h"

#include <cstring>

#include "output/text_file_writer.h"
#include "records/globals.h"

COnStart::COnStart(uint8_t slot, uint8_t qcFlag) {
    InitMembers();
    SlotId = slot;
    QcFlag = qcFlag != 0;
    Slot = &SlotTable.Slots[slot];
    Writer = std::make_unique<CTextFileWriter>();
}

COnStart::~COnStart() = default;

void COnStart::InitMembers() {
    DebugFlag = Spare = 0;
    for (std::string& text : DebugText) text.clear();
    BlockCount = 0;
    BlockSize = 0;
    PhysicalDriveFlag = 0;
    SlotId = 255;
    QcFlag = 0;
    Slot = nullptr;
    Writer.reset();
    DriveLetter = 0xFF;
    DeviceMode = 0;
    LunFolder.clear();
    LunImage.clear();
    LunVolumeLabel.clear();
    LunFileSystem = 0;
    LunMinCapacity = LunMaxCapacity = 0;
    LateBadBlockResult[0] = LateBadBlockResult[1] = 0;
    std::memset(&ConfigTable, 0, sizeof ConfigTable);
    UnitSectors = 0;
    DeviceCapacity = 0;
    ConfigSignature = 0;
    std::memset(ConfigFlags, 0, sizeof ConfigFlags);
    OuterSectors = HiddenDomainSectors = 0;
    FileSystem1 = FileSystem2 = 0;
    MinCapacityLun0 = MaxCapacityLun0 = MinCapacityLun1 = MaxCapacityLun1 = 0;
    QcReadWriteTimes = ClusterSize = MbrOption = ActivatePartition = BsVolumeLabel = 0;
    CheckLateBadBlock = 0;
    LateBadBlockLimit = 0;
    SerialForm = 0;
    SectorsPerBlock = 1;
    Media = TMediaSlot{};
    Layout.Init();
}
