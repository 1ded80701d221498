// The volume checks of the QC run, shared with the first sequencer but for the free space and the
// boot sector.
#include "engine/domain/on_start.h"
#include "records/globals.h"

// The layout mode of this slot's layout takes the first sequencer's target mode.
int COnStart::CheckVolumes(uint8_t letter) {
    return Shared.CheckVolumes(
        letter, {[this](uint8_t l) { return CheckFreeSpace(l, Layout.Mode); },
                 [this](uint8_t l, uint32_t start) {
                     return CheckBootSector(l, start, Layout.Mode, ParameterData.LockPartition);
                 }});
}
