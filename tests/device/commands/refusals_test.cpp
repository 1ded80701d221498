// Arguments the wrappers refuse before anything is sent.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/info_pages.h"
#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "device/vendor_commands.h"
#include "device/vendor_queries.h"
#include "tests/device/support/device_fixture.h"

namespace {

// One refused call with its result. The call takes no parameters, so wrappers with different
// signatures fit in one table, each lambda holding its own bad argument.
struct Refusal {
    const char* what;
    std::function<int()> call;
    int expected;
};

const uint8_t L = 'E';
// Holds 256 sectors, more than the 132 of the largest oversized request below. A wrapper that
// failed to refuse would still stay inside this memory, and the test would report it instead of
// crashing.
uint8_t buffer[65536 * 2];

// Most refusals give 1. The _All wrappers give 255 for a selector other than 0 or 1, but NT_SetLED
// gives 1 for the same mistake, and WriteVerify gives 2 for too many sectors.
const std::vector<Refusal>& refusals() {
    // The transfer limit is 128 sectors, however the count is expressed: 33 blocks of 4 are 132
    // sectors and 65 blocks of 2 are 130, so both are refused although the block counts are small.
    // Aligned calls also need a unit that is not zero and an address and count that divide by it:
    // with unit 4, address 6 fails and so does count 6. NT_GetIDBlockPage wants room for its full
    // 528 bytes, so 527 is one too few.
    static const std::vector<Refusal> table = {
        {"NT_Inquiry null", [] { return NT_Inquiry(L, nullptr); }, 1},
        {"NT_Inquiry_All null", [] { return NT_Inquiry_All(0, L, nullptr); }, 1},
        {"NT_Inquiry_All selector 2", [] { return NT_Inquiry_All(2, L, buffer); }, 255},
        {"NT_TestUnitReady null", [] { return NT_TestUnitReady(L, nullptr); }, 1},
        {"NT_TestUnitReady_All null", [] { return NT_TestUnitReady_All(0, L, nullptr); }, 1},
        {"NT_TestUnitReady_All selector 2", [] { return NT_TestUnitReady_All(2, L, buffer); }, 255},
        {"NT_RequestSense null", [] { return NT_RequestSense(L, nullptr); }, 1},
        {"NT_ModeSense null", [] { return NT_ModeSense(L, nullptr); }, 1},
        {"NT_ReadCapacity null", [] { return NT_ReadCapacity(L, nullptr); }, 1},
        {"NT_ReadInfoBlock null", [] { return NT_ReadInfoBlock(L, "INFO", nullptr); }, 1},
        {"NT_ReadInfoBlock_All null", [] { return NT_ReadInfoBlock_All(0, L, "INFO", nullptr); }, 1},
        {"NT_ReadInfoBlock_All selector 2", [] { return NT_ReadInfoBlock_All(2, L, "INFO", buffer); }, 255},
        {"NT_WriteInfoBlock null", [] { return NT_WriteInfoBlock(L, nullptr); }, 1},
        {"NT_WriteTempInfoBlock null", [] { return NT_WriteTempInfoBlock(L, nullptr); }, 1},
        {"NT_WriteInfoBlock2 null", [] { return NT_WriteInfoBlock2(L, nullptr); }, 1},
        {"NT_WriteInfoPair null", [] { return NT_WriteInfoPair(L, 1, 2, nullptr); }, 1},
        {"NT_GetFlashExtendID null", [] { return NT_GetFlashExtendID(L, nullptr); }, 1},
        {"NT_GetFlashExtendID_All null", [] { return NT_GetFlashExtendID_All(0, L, nullptr); }, 1},
        {"NT_GetFlashExtendID_All selector 2", [] { return NT_GetFlashExtendID_All(2, L, buffer); }, 255},
        {"NT_Direct_Op null", [] { return NT_Direct_Op(L, 1, nullptr); }, 1},
        {"NT_Direct_Op_All selector -1", [] { return NT_Direct_Op_All(-1, L, 1, buffer); }, 255},
        {"NT_GetStatus null", [] { return NT_GetStatus(L, nullptr); }, 1},
        {"NT_ReadPage null", [] { return NT_ReadPage(L, 0, 0, 0, 0, 0, nullptr); }, 1},
        {"NT_GetIDBlockPage 527 bytes", [] { return NT_GetIDBlockPage(L, buffer, 527); }, 1},
        {"NT_GetIDBlockPage null", [] { return NT_GetIDBlockPage(L, nullptr, 528); }, 1},
        {"NT_SetLED selector 2", [] { return NT_SetLED(2, L); }, 1},
        {"NT_GetDiskStatus null", [] { return NT_GetDiskStatus(L, 0, 0, nullptr); }, 1},
        {"NT_SetPassword null", [] { return NT_SetPassword(L, 1, 1, nullptr); }, 1},
        {"NT_Vendor55 null", [] { return NT_Vendor55(L, 0, 0, 0, nullptr); }, 1},
        {"NT_ReadWrite null", [] { return NT_ReadWrite(L, 0, 1, nullptr, 1, 0, 0); }, 1},
        {"NT_ReadWrite 129 sectors", [] { return NT_ReadWrite(L, 0, 129, buffer, 1, 0, 0); }, 1},
        {"NT_WriteSectors null", [] { return NT_WriteSectors(L, 0, 1, nullptr, 0); }, 1},
        {"NT_WriteSectors 129 sectors", [] { return NT_WriteSectors(L, 0, 129, buffer, 0); }, 1},
        {"NT_ReadSectors null", [] { return NT_ReadSectors(L, 0, 1, nullptr, 0); }, 1},
        {"NT_ReadSectors 129 sectors", [] { return NT_ReadSectors(L, 0, 129, buffer, 0); }, 1},
        {"NT_WriteBlocks null", [] { return NT_WriteBlocks(L, 0, 1, nullptr, 4, 0, 0); }, 1},
        {"NT_WriteBlocks 33 blocks of 4", [] { return NT_WriteBlocks(L, 0, 33, buffer, 4, 0, 0); }, 1},
        {"NT_ReadBlocks 65 blocks of 2", [] { return NT_ReadBlocks(L, 0, 65, buffer, 2, 0, 0); }, 1},
        {"NT_WriteSectorsAligned unit 0", [] { return NT_WriteSectorsAligned(L, 0, 4, buffer, 0, 0, 0); }, 1},
        {"NT_WriteSectorsAligned null", [] { return NT_WriteSectorsAligned(L, 0, 4, nullptr, 4, 0, 0); }, 1},
        {"NT_ReadSectorsAligned LBA 6 unit 4", [] { return NT_ReadSectorsAligned(L, 6, 4, buffer, 4, 0, 0); }, 1},
        {"NT_ReadSectorsAligned count 6 unit 4", [] { return NT_ReadSectorsAligned(L, 8, 6, buffer, 4, 0, 0); }, 1},
        {"NT_ReadSectorsAligned 132 sectors", [] { return NT_ReadSectorsAligned(L, 0, 132, buffer, 4, 0, 0); }, 1},
        {"NT_WriteSectorsChunked null", [] { return NT_WriteSectorsChunked(L, nullptr, 0, 300, 0); }, 1},
        {"NT_ReadSectorsChunked null", [] { return NT_ReadSectorsChunked(L, nullptr, 0, 300, 0); }, 1},
        {"WriteVerify 129 sectors", [] { return WriteVerify(L, 0, 129, buffer, 0, 0, 0, nullptr); }, 2},
        {"WriteVerify is-read 1", [] { return WriteVerify(L, 0, 1, buffer, 1, 0, 0, nullptr); }, 1},
    };
    return table;
}

class RefusalTest : public DeviceFixture {};

// Two things are checked: the result of each call, and that no command got out on the way. A
// wrapper that returned the right code after sending would pass the first check and fail the
// second.
TEST_F(RefusalTest, NothingIsSent) {
    for (const Refusal& r : refusals()) {
        SCOPED_TRACE(r.what);
        // A mismatch does not end the loop, so one run reports every row that is wrong, each named
        // by the trace.
        EXPECT_EQ(r.call(), r.expected);
    }
    // The logs are looked at once, after all rows, so a failure here does not name the wrapper
    // that sent something. To find it, move the check into the loop.
    EXPECT_TRUE(drive().commands.empty());
    // The physical drive is checked too, because the wrappers with a selector can address a drive
    // by number and a misread selector could send the command there.
    EXPECT_TRUE(physical().commands.empty());
}

}  // namespace
