// Whether a drive is still attached: the work item polls this until the operator removed it.
#include "device/standard_commands.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/storage/storage.h"

int CSequencerSlot::IsDrivePresent(uint8_t letter) {
    return plat::storage::isLetter(static_cast<char>(letter)) &&
                   (plat::storage::backend().presentLetters() & plat::storage::letterBit(static_cast<char>(letter)))
               ? 1
               : 0;
}

int CSequencerSlot::IsPhysicalDrivePresent(int driveNumber) {
    uint8_t inquiry[kInquiryLength];
    return NT_Inquiry_All(1, driveNumber, inquiry) == 0 ? 1 : 0;
}
