// The model of one controller: its persistent state, its flash, and what it latched when it
// was last plugged in (partition mode, LUN split, information block, pending sense per LUN).
// Not thread-safe by itself; the Drive around it serialises commands.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/drive_state.h"
#include "emulator/flash_image.h"
#include "emulator/layout.h"
#include "emulator/security_session.h"
#include "emulator/sense.h"
#include "platform/storage/storage.h"

namespace emu {

using plat::storage::Reply;

// One command as it reaches the controller.
struct Request {
    uint8_t lun = 0;
    const uint8_t* cdb = nullptr;
    uint32_t cdbLength = 0;
    int direction = plat::storage::kNoData;
    uint8_t* data = nullptr;
    uint32_t length = 0;
};

struct LunState {
    LunLayout layout;
    bool ejected = false;
    SenseData pendingSense{};   // what REQUEST SENSE answers next
};

class Controller {
public:
    DriveState state;
    FlashImage image;
    PlugSettings plug;
    Page infoBlock{};              // as latched at plug, without the LUN byte
    std::vector<LunState> luns;
    bool stateChanged = false;     // the Drive saves the state file after the command
    bool presenceChanged = false;  // letters appear or vanish after the command
    bool replugRequested = false;  // the drive enumerates anew after the command (ISP mode 3)
    int notReadyProbes = 0;        // TEST UNIT READY answers still not ready after a format
    DeviceSession session;         // the secure session of a domain drive; a plug ends it

    // Latches the mode, sizes and identity from the "INFO" page, as a power-up does.
    void plugIn();
    // Recomputes the LUN areas for the flash size now (after a preformat).
    void resplit();
    // Formatted flash sectors, from the "RD" page.
    uint64_t flashSectors() const;
    // The area a LUN shows now (the private area of a secure LUN while it is open).
    Area visibleArea(uint8_t lun) const;
    Area shownArea(const LunLayout& layout) const;
    // The LUNs the record in force gives now, over the mode and sizes of the plug: what the
    // security area reports before the next plug makes them the drive's LUNs.
    std::vector<LunLayout> layoutsInForce() const;

    // Answers: good, check condition with sense, or data in.
    void fail(const Request& r, Reply& reply, SenseCode code);
    static void sendIn(const Request& r, Reply& reply, const uint8_t* bytes, uint32_t count);
};

}  // namespace emu
