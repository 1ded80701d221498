// One slot's firmware burner: puts the controller into ISP mode, downloads the burner program,
// writes the ID-block page the burner needs, downloads the firmware into both banks, reads them
// back, and switches the controller to its new firmware. One per work item, bound to its slot.
//
// Each burner keeps its own ID-block page and copy index, so that burns of several slots can run
// at once.
#pragma once

#include <array>
#include <cstdint>

#include "device/protocol.h"

struct TSlotData;

class CIspBurner {
public:
    explicit CIspBurner(TSlotData* slot) : Slot(slot) {}

    // The work-type bodies. JumpISPMode: 0; 1 no slot; 15 JMP ISP failed.
    int JumpISPMode();
    // The burn; a failure is kept in the slot's IspResult. 0; 1 no slot; else as DoISP.
    int RunDoISP();
    // Mode 3 after a good burn. 0; 1 the slot's last burn failed (nothing sent); 2 no slot;
    // 15 the switch failed.
    int ISPSwitchMode();

    // 0; 16 burner stage; 18 ID-block erase; 17 firmware stage.
    int DoISP();
    // burner non-zero sends the burner and its ID-block page, else the firmware. 1 burner image
    // missing; 2 firmware image missing; 3 information block unread; 5 firmware too large;
    // 6 no work area; else the stage's result.
    int SendBinaryCode(uint8_t letter, int burner);
    // -1 JMP ISP, its status read or a status other than 0x9C; 3, 6 first pass (configuration,
    // code); 9, 12 second pass; 15 the final switch to mode 0; else the failing command's result.
    int ISPProgramBurner(uint8_t letter, uint32_t size, uint8_t* image);
    // 1 bad arguments; -1 JMP ISP, status or no read-back area; 3, 6, 9, 12 as above; 17 read-back
    // failed or differs; else the failing command's or status read's result.
    int ISPProgram(uint8_t letter, uint32_t size, uint8_t* image);
    // Erases every ID block the burner reports. 1 page unread; 2 no "TxNanFId"; 3 no blocks;
    // 4 an erase failed.
    int BurnerEraseAll(uint8_t letter);
    // Builds, writes and verifies the ID-block page in every copy. 0; 1 a status other than 0x55
    // or a failed read-back command; 2 information page unread; 3 no page could be built;
    // 4 three attempts without a good one.
    int WriteIDBlockPage(uint8_t letter);
    // The page from the timing library into IDBlockPageBuffer. 0; 17 library missing; 19 export
    // missing; -3 flash ID unread; else the library's own result.
    int BuildIDBlockPage(uint8_t letter, const uint8_t* infoBytes);

    TSlotData* Slot;
    uint8_t DriveLetter = 0xFF;
    uint8_t EraseAll = 0;                  // nothing sets it
    std::array<uint8_t, 528> InfoBuffer{};  // nothing fills it; bytes 148-150 go to the library
    std::array<uint8_t, proto::isp::kIdBlockLength> IDBlockPageBuffer{};
    uint8_t IDBlockCopyIndex = 0;  // where the last read-back ended; the next write carries it
};
