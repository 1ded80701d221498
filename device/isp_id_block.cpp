// The ID-block page the burner needs before it takes the firmware: built by the timing library,
// written into every copy the burner keeps, and read back copy by copy.
#include <bit>
#include <cstring>

#include "device/controller_codes.h"
#include "device/isp_burner.h"
#include "device/isp_commands.h"
#include "device/preformat_command.h"
#include "device/timing_library.h"
#include "device/vendor_queries.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/library.h"
#include "records/globals.h"

namespace {

using namespace proto::isp;

constexpr int kWriteAttempts = 3;
constexpr uint32_t kStatusPauseMs = 200;
// Bit 0 asks for the 538-byte form, whose bytes after the first 512 hold the spare area that
// checkCopy looks at.
constexpr uint8_t kReadCopyFlags = 0x81;
constexpr uint8_t kEraseFlagsLoaded = 0x11, kEraseFlagsNotLoaded = 0x18;

bool hasMark(const uint8_t* page) { return std::memcmp(page, kIdBlockMark, kIdBlockMarkLength) == 0; }

// The copy count and its flags of the burner's information page; the flags only count when
// there are two copies or more.
void takeCopyCount(const uint8_t* info, uint8_t* page) {
    // With one copy and flags 3 and 5 the page gets 0 and 0; with two copies and flags 5 and 0 it
    // gets 1 and 0, since a non-zero flag is stored as 1.
    const uint8_t copies = info[kIdBlockCopies];
    page[kIdBlockCopies] = copies;
    for (int i = 0; i < 2; ++i)
        page[kIdBlockFlags + i] = copies >= 2 && info[kIdBlockFlags + i] != 0 ? 1 : 0;
}

// Good and Skipped leave the attempt's outcome as it stands. Failed spoils the attempt but lets
// the remaining copies be read; FailedStop spoils it and ends the read-back at that copy.
enum class CopyCheck { Good, Skipped, Failed, FailedStop };

// One read-back copy against the page written.
CopyCheck checkCopy(uint8_t letter, const uint8_t* copy, const uint8_t* written) {
    // Counts the zero bits of the state byte and tolerates one: 0xFF and 0xFE pass, 0xFC stops.
    // The cast cuts the inverted value back to 8 bits; without it the upper bits set by integer
    // promotion would be counted too.
    if (std::popcount(static_cast<uint8_t>(~copy[kIdBlockSpareState])) > 1) return CopyCheck::FailedStop;
    if (copy[kIdBlockSpareMark] != 'I' || copy[kIdBlockSpareMark + 1] != 'D') {
        plat::debugOut("%c: Error[IDBLOCK]!!! ISP READ PAGE ERROR\r\n", letter);
        return CopyCheck::Skipped;
    }
    CopyCheck check = CopyCheck::Good;
    if (!hasMark(copy)) {
        plat::debugOut("%c:  Error[IDBLOCK]!!! Spare area data of ID-Block Info page error!!!", letter);
        check = CopyCheck::Failed;
    }
    // Only the 512 data bytes are compared, because the spare bytes are not part of what was
    // written. A difference overrides a Failed from the mark test above, so Failed remains only
    // for a copy that equals the written page.
    if (std::memcmp(copy, written, kIdBlockDataLength) != 0) {
        plat::debugOut("%c:  Error[IDBLOCK]!!! Verify ID-Block info page fail!!!!!!", letter);
        check = CopyCheck::FailedStop;
    }
    return check;
}

}  // namespace

// Reads the burner's ID-block information and erases the copies it lists one by one. The mark is
// tested before the copy count is used, so a page of another kind cannot set the number of erases.
// The first failing erase ends the loop and leaves the later blocks untouched.
int CIspBurner::BurnerEraseAll(uint8_t letter) {
    const uint8_t flags = ParameterData.Loaded ? kEraseFlagsLoaded : kEraseFlagsNotLoaded;
    uint8_t info[kIdBlockInfoLength] = {};
    if (NT_GetIDBlockPage(letter, info, sizeof info) != 0) return 1;
    if (!hasMark(info)) return 2;
    const uint8_t copies = info[kIdBlockCopies];
    if (copies == 0) return 3;
    for (uint8_t index = 0; index < copies; ++index)
        if (NT_BurnerErase(letter, index, flags) != 0) return 4;
    return 0;
}

// The library is loaded for this one call and released on every path.
int CIspBurner::BuildIDBlockPage(uint8_t letter, const uint8_t* infoBytes) {
    plat::Library library = plat::Library::openFromProgramFolder(kTimingLibraryName);
    if (!library) {
        plat::debugOut("IDBLOCK-LoadLibrary fail");
        return 17;
    }
    auto getIdBlock = library.function<DllGetIDBlockFunction>("DllGetIDBlock");
    if (getIdBlock == nullptr) {
        plat::debugOut("IDBLOCK-Library Instance is NULL");
        return 19;
    }
    // Byte 0 goes to the library on its own and the eight bytes after it as the flash ID, so the
    // reply must hold at least nine bytes.
    uint8_t reply[kFlashIdLength] = {};
    if (NT_GetFlashExtendID(letter, reply) != 0) {
        plat::debugOut("%c: get flash ID failed: %02X %02X %02X %02X %02X %02X\r\n", letter, reply[0], reply[1],
                       reply[2], reply[3], reply[4], reply[5]);
        return -3;
    }
    // Stored in the slot as well as passed to the library, so this method needs a non-null Slot;
    // RunDoISP has tested it by then.
    Slot->IcId = ControllerCodeK461;
    uint8_t flashId[8];
    std::memcpy(flashId, reply + 1, sizeof flashId);
    // The library fills a local page, and the member buffer is replaced only after it returns 0.
    uint8_t page[kIdBlockLength] = {};
    const int result = getIdBlock(reply[0], flashId, infoBytes, Slot->IcId, page);
    // getIdBlock points into the library and must not be called after this.
    library.close();
    plat::debugOut("IDBlock Return Code = %d", result);
    if (result == 0) {
        plat::debugOut("IDBLOCK-memcpy");
        std::memcpy(IDBlockPageBuffer.data(), page, sizeof page);
    }
    return result;
}

// A burner whose ID block could not be built or verified must not take the firmware: both give
// a failure of their own.
int CIspBurner::WriteIDBlockPage(uint8_t letter) {
    if (BuildIDBlockPage(letter, InfoBuffer.data() + proto::info::kFirmwareMajor) != 0) return 3;
    uint8_t info[kIdBlockInfoLength] = {};
    if (NT_GetIDBlockPage(letter, info, sizeof info) != 0) return 2;
    // Must follow the build, which replaces the whole buffer. The changed page is both the one
    // written and the one the copies are compared with.
    takeCopyCount(info, IDBlockPageBuffer.data());
    const uint8_t copies = info[kIdBlockCopies];
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        // The write's own result is not looked at; the status read next decides. The index is
        // wherever the last read-back ended: with four copies, a stop at copy 2 makes the next
        // write carry 2, and a read-back that ran through makes it carry 4.
        NT_ISPWritePage(letter, IDBlockPageBuffer.data(), IDBlockCopyIndex, 0, 0, 0);
        uint32_t status = 0;
        if (NT_GetISPStatus(letter, &status) != 0) {
            plat::sleepMs(kStatusPauseMs);
            if (NT_GetISPStatus(letter, &status) != 0)
                plat::debugOut("  %c:  ISP get status failed: %X.\r\n", letter, status);
        }
        // A wrong status ends the method at once; the three attempts are spent only on copies that
        // fail their check.
        if (status != kStatusConfigTaken) return 1;
        bool good = true;
        for (IDBlockCopyIndex = 0; IDBlockCopyIndex < copies; ++IDBlockCopyIndex) {
            // Sized for the 538 bytes that kReadCopyFlags requests.
            uint8_t copy[kIdBlockLength];
            if (NT_ISPReadPage(letter, copy, 0, 0, kReadCopyFlags, IDBlockCopyIndex, 0, 0, 0) != 0) return 1;
            const CopyCheck check = checkCopy(letter, copy, IDBlockPageBuffer.data());
            if (check == CopyCheck::Failed) good = false;
            if (check == CopyCheck::FailedStop) {
                good = false;
                break;
            }
        }
        if (good) return 0;
    }
    return 4;
}
