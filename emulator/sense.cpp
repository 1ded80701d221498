#include "emulator/sense.h"

namespace emu {

SenseData makeSense(SenseCode code) {
    SenseData s{};
    s[0] = 0x70;   // current error, fixed format
    s[2] = code.key;
    s[7] = kSenseDataLength - 8;
    s[12] = code.asc;
    s[13] = code.ascq;
    return s;
}

}  // namespace emu
