// What the formatter and the writers take of a domain drive's slot: its block size and format
// type beside the volume starts they hand back.
#pragma once

#include "engine/domain/on_start.h"
#include "media/media_slot.h"
#include "records/globals.h"

inline TMediaSlot& SlotMedia(COnStart& s) {
    s.Media.SectorsPerBlock = s.SectorsPerBlock;
    s.Media.FormatType = ParameterData.FormatType;
    return s.Media;
}
