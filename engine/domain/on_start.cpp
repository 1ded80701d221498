/*
 * Creates the sequencer object in a known empty state and attaches it to its slot.
 */
#include "engine/domain/on_start.h"

#include <cstring>

#include "output/text_file_writer.h"
#include "records/globals.h"

// The reset comes first, so it cannot undo what Attach sets.
COnStart::COnStart(uint8_t slot, uint8_t qcFlag) {
    InitMembers();
    Shared.Attach(slot, qcFlag);
}

// Defined here because the header only forward-declares CTextFileWriter.
COnStart::~COnStart() = default;

// Resets the shared part as well, so a call after Attach affects that state too.
void COnStart::InitMembers() {
    DebugFlag = Spare = 0;
    for (std::string& text : DebugText) text.clear();
    BlockCount = 0;
    BlockSize = 0;
    Shared.InitMembers();
    DeviceMode = 0;
    std::memset(&ConfigTable, 0, sizeof ConfigTable);
    UnitSectors = 0;
    DeviceCapacity = 0;
    ConfigSignature = 0;
    std::memset(ConfigFlags, 0, sizeof ConfigFlags);
    OuterSectors = HiddenDomainSectors = 0;
    FileSystem1 = FileSystem2 = 0;
    SerialForm = 0;
    Media = TMediaSlot{};
    Layout.Init();
}

void COnStart::LoadTestSettings() { Shared.LoadTestSettings(); }
