// The bytes the drives of this process moved to and from the host, for the demo benchmark. When
// TXK_EMULATOR_TRANSFERS names a file, the process appends one line to it as it ends: the bytes
// the drives sent to the host, then the bytes they took from it.
#pragma once

#include <cstdint>

namespace emu {

// One command's data: direction kDataIn (to the host) or kDataOut (to the drive).
void countTransfer(int direction, uint32_t bytes);

}  // namespace emu
