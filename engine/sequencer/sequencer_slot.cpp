/*
 * Sets up the state that both sequencers share. InitMembers leaves the object bound to no slot,
 * and Attach then ties it to one record of SlotTable. TakePages writes into that record, so it
 * needs Attach first.
 */
#include "engine/sequencer/sequencer_slot.h"

#include <cstring>

#include "output/text_file_writer.h"
#include "records/globals.h"

// The sequencer that holds or derives from this sets every member in its InitMembers.
CSequencerSlot::CSequencerSlot() = default;
// Defined here because destroying Writer needs the complete CTextFileWriter, which the header only
// declares.
CSequencerSlot::~CSequencerSlot() = default;

void CSequencerSlot::InitMembers() {
    PhysicalDriveFlag = 0;
    SlotId = 255;
    QcFlag = 0;
    Slot = nullptr;
    Writer.reset();
    DriveLetter = 0xFF;
    LunFolder.clear();
    LunImage.clear();
    LunVolumeLabel.clear();
    LunFileSystem = 0;
    LunMinCapacity = LunMaxCapacity = 0;
    LateBadBlockResult[0] = LateBadBlockResult[1] = 0;
    MinCapacityLun0 = MaxCapacityLun0 = MinCapacityLun1 = MaxCapacityLun1 = 0;
    QcReadWriteTimes = ClusterSize = MbrOption = ActivatePartition = BsVolumeLabel = 0;
    CheckLateBadBlock = 0;
    LateBadBlockLimit = 0;
    SectorsPerBlock = 1;
}

void CSequencerSlot::Attach(uint8_t slot, uint8_t qcFlag) {
    SlotId = slot;
    QcFlag = qcFlag != 0;
    Slot = &SlotTable.Slots[slot];
    Writer = std::make_unique<CTextFileWriter>();
}

void CSequencerSlot::TakePages(const uint8_t* pages, size_t length) {
    std::memset(Slot->InfoBuffer, 0, sizeof Slot->InfoBuffer);
    std::memset(Slot->InfoBufferCopy, 0, sizeof Slot->InfoBufferCopy);
    std::memset(Slot->InfoPage, 0, sizeof Slot->InfoPage);
    std::memset(Slot->RdPage, 0, sizeof Slot->RdPage);
    // Bytes past length stay zero from the clearing above, so a 512-byte page leaves no older data
    // behind it in either buffer.
    std::memcpy(Slot->InfoBuffer, pages, length);
    std::memcpy(Slot->InfoBufferCopy, pages, length);
}
