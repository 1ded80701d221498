// A drive that answers the flash-identification commands from settable pages: flash ID (06 56),
// controller status (06 A0), the "RD" page and the information block (06 05), each able to fail
// a number of times with a SCSI status first.
#pragma once

#include <array>
#include <cstring>

#include "tests/device/support/device_fixture.h"

struct FlashDrive {
    std::array<uint8_t, 512> flashId{};
    std::array<uint8_t, 8> status{};
    std::array<uint8_t, 528> rd{};
    std::array<uint8_t, 528> info{};
    int flashIdFailures = 0;
    int statusFailures = 0;
    bool rdReadable = true;
    bool infoReadable = true;
    int flashIdCommands = 0;

    // A valid K461 drive with a Samsung part: 2 chip enables, 256-sector units, 512 MB chips.
    FlashDrive() {
        const uint8_t id[9] = {0xEC, 0xD3, 0x55, 0x25, 0x58, 0x9A, 0x10, 0x20, 0x30};
        std::memcpy(flashId.data(), id, sizeof id);
        status[6] = 0x61;
        status[7] = 2;
        rd[0] = 0xA5;
        rd[1] = 2;
        rd[2] = 0x80;
        rd[4] = 0x00;
        rd[5] = 0x01;
        rd[18] = 2;
        rd[35] = 1;
        info[172] = 0xDC;
        info[396] = 0x02;
    }

    fake::Answer answer(const plat::storage::Command& c) {
        if (c.cdb[0] != 0x06) return fake::Answer::good();
        switch (c.cdb[1]) {
        case 0x56:
            ++flashIdCommands;
            if (flashIdFailures > 0 && flashIdFailures-- > 0) return fake::Answer::scsi(2);
            return fake::Answer::good({flashId.begin(), flashId.end()});
        case 0xA0:
            if (statusFailures > 0 && statusFailures-- > 0) return fake::Answer::scsi(2);
            return fake::Answer::good({status.begin(), status.end()});
        case 0x05: {
            const bool isRd = c.cdb[2] == 'R' && c.cdb[3] == 'D';
            if (isRd ? !rdReadable : !infoReadable) return fake::Answer::scsi(2);
            const auto& page = isRd ? rd : info;
            return fake::Answer::good({page.begin(), page.end()});
        }
        default: return fake::Answer::good();
        }
    }
};

class FlashFixture : public DeviceFixture {
protected:
    FlashFixture() {
        drive().responder = [this](const plat::storage::Command& c) { return flash.answer(c); };
    }
    FlashDrive flash;
};
