// The two downloads of a burn: the burner program into the boot ROM's ISP, and the firmware into
// both banks of the burner's ISP. Each download is sent twice (two passes; the controller
// checks the second against the first), each pass up to three tries.
#include <cstring>
#include <memory>
#include <new>

#include "device/isp_burner.h"
#include "device/isp_commands.h"
#include "device/isp_images.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"

namespace {

using namespace proto::isp;

constexpr uint32_t kStatusPauseMs = 200;
constexpr int kTries = 3;
constexpr uint32_t kReadBackBytes = kBankCount * kBankBytes;

// What one download sends and how it reads the status.
struct Download {
    uint8_t letter;
    uint8_t configType;
    uint8_t codeType;
    bool statusRetried;   // a failing status read is repeated once (the firmware)
    bool passLines;       // the first pass names a wrong status (the burner)
};

// The status after a command: 0 and the status, or the read's non-zero result.
int readStatus(const Download& d, uint32_t& status) {
    int result = NT_GetISPStatus(d.letter, &status);
    if (result == 0 || !d.statusRetried) return result;
    plat::sleepMs(kStatusPauseMs);
    result = NT_GetISPStatus(d.letter, &status);
    if (result != 0) plat::debugOut("%c: Error!!! GET ISP STATUS ERROR: %X\r\n", d.letter, status);
    return result;
}

// Sends one block and checks the status it leaves: 0, the command's or status read's result, or
// wrongStatus.
int sendBlock(const Download& d, uint16_t sector, uint16_t count, uint8_t type, int pass, uint8_t* data,
              uint32_t expected, int wrongStatus, const char* wrongLine) {
    int result = NT_ISPProgramBlock(d.letter, sector, count, type, pass, data);
    if (result != 0) return result;
    uint32_t status = 0;
    result = readStatus(d, status);
    if (result != 0) return result;
    if (status == expected) return 0;
    if (wrongLine != nullptr) plat::debugOut("%s", wrongLine);
    return wrongStatus;
}

// Calls send(sector, count, offset) for each chunk of the code: 128 sectors while more than a
// chunk is left, then the rest. The first non-zero result ends it.
template <class Send>
int forEachChunk(uint32_t codeLength, Send send) {
    uint32_t remaining = codeLength, offset = 0;
    uint16_t sector = 0;
    for (;;) {
        const bool more = remaining > kChunkBytes;
        const uint16_t count = static_cast<uint16_t>(more ? kChunkSectors : remaining / proto::kSectorSize);
        if (int result = send(sector, count, offset)) return result;
        if (!more) return 0;
        remaining -= kChunkBytes;
        offset += kChunkBytes;
        sector = static_cast<uint16_t>(sector + kChunkSectors);
    }
}

// One pass of a download, up to three tries: the configuration sector, then the code.
int sendPass(const Download& d, int pass, uint32_t codeLength, uint8_t* image) {
    const bool lines = d.passLines && pass == 0;
    const uint32_t codeStatus = pass == 0 ? kStatusCodePass0 : kStatusCodePass1;
    const int configError = pass == 0 ? 3 : 9, codeError = pass == 0 ? 6 : 12;
    int error = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        error = sendBlock(d, 0, 1, d.configType, pass, image, kStatusConfigTaken, configError,
                          lines ? "ISP PB config status fail\r\n" : nullptr);
        if (error == 0) {
            error = forEachChunk(codeLength, [&](uint16_t sector, uint16_t count, uint32_t offset) {
                return sendBlock(d, sector, count, d.codeType, pass, image + proto::kSectorSize + offset,
                                 codeStatus, codeError, lines ? "ISP PB program status fail\r\n" : nullptr);
            });
        }
        if (error == 0) return 0;
    }
    return error;
}

int sendBothPasses(const Download& d, uint32_t codeLength, uint8_t* image) {
    int result = sendPass(d, 0, codeLength, image);
    return result != 0 ? result : sendPass(d, 1, codeLength, image);
}

// Reads both banks back as the write sent them and compares them with the code: 0 or 17.
int verifyBanks(uint8_t letter, uint32_t codeLength, const uint8_t* code, uint8_t* area) {
    for (uint32_t bank = 0; bank < kBankCount; ++bank) {
        uint8_t* into = area + bank * kBankBytes;
        const uint8_t type = static_cast<uint8_t>(kTypeReadBack + 2 * bank);
        int result = forEachChunk(codeLength, [&](uint16_t sector, uint16_t count, uint32_t offset) {
            return NT_ISPProgramBlock(letter, sector, count, type, 0, into + offset);
        });
        if (result != 0) {
            plat::debugOut("  ISPProgram:Read ISP data failed.\r\n");
            return 17;
        }
    }
    for (uint32_t bank = 0; bank < kBankCount; ++bank) {
        if (std::memcmp(code, area + bank * kBankBytes, codeLength) != 0) {
            plat::debugOut("  ISPProgram:host verify data failed.\r\n");
            return 17;
        }
    }
    return 0;
}

}  // namespace

int CIspBurner::ISPProgramBurner(uint8_t letter, uint32_t size, uint8_t* image) {
    plat::debugOut("ISPProgramBurner\r\n");
    if (NT_JmpISP(letter) != 0) {
        plat::debugOut("ISPProgramBurner::JMP ISP STATUS ERROR!\r\n");
        return -1;
    }
    plat::sleepMs(kStatusPauseMs);
    uint32_t status = 0;
    if (NT_GetISPStatus(letter, &status) != 0) {
        plat::debugOut("ISPProgramBurner::GET ISP STATUS ERROR!\r\n");
        return -1;
    }
    if (status != kStatusInIsp) {
        plat::debugOut("ISPProgramBurner::ISP PB jump status fail\r\n");
        return -1;
    }
    const Download burner{letter, kTypeBurnerConfig, kTypeBurnerCode, false, true};
    if (int result = sendBothPasses(burner, ImageCodeLength(size), image)) return result;
    return NT_SwitchMode(letter, kModeRunBurner) != 0 ? 15 : 0;
}

int CIspBurner::ISPProgram(uint8_t letter, uint32_t size, uint8_t* image) {
    plat::debugOut("ISPProgram\r\n");
    if (size == 0 || size > kFirmwareImageLimit || image == nullptr) return 1;
    if (NT_JmpISP(letter) != 0) {
        plat::debugOut("ISPProgram::JMP ISP STATUS ERROR!\r\n");
        return -1;
    }
    plat::sleepMs(kStatusPauseMs);
    const Download first{letter, 0, 0, true, false};
    uint32_t status = 0;
    if (readStatus(first, status) != 0) return -1;
    if (status != kStatusInIsp) {
        plat::debugOut("ISPProgram::JMP ISP reponse status!=0x9c!\r\n");
        return -1;
    }
    const uint32_t codeLength = ImageCodeLength(size);
    for (uint32_t bank = 0; bank < kBankCount; ++bank) {
        const Download d{letter, static_cast<uint8_t>(2 * bank + 1), static_cast<uint8_t>(2 * bank), true, false};
        if (int result = sendBothPasses(d, codeLength, image)) return result;
    }
    std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[kReadBackBytes]());
    if (!area) return -1;
    const int result = verifyBanks(letter, codeLength, image + proto::kSectorSize, area.get());
    plat::debugOut("Jump to PROG RAM\r\n");
    return result;
}
