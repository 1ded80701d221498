// What a drive keeps across power cycles: its pages, its controller's own information block,
// its flash, its password and its switches. Saved as a small text file beside the drive's image.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "device/protocol.h"
#include "emulator/isp_state.h"
#include "emulator/nand_model.h"
#include "emulator/raw_flash_pages.h"
#include "emulator/security_state.h"

namespace emu {

using Page = std::array<uint8_t, proto::kPageReadLength>;

// The name under which the preformat's temporary information block is kept.
inline constexpr const char* kTempBlockName = "TEMP";

struct DriveState {
    std::map<std::string, Page> pages;        // "INFO", "RD", "IF2F", "IF2R", kTempBlockName
    Page infoBlock{};                         // the controller's block; LUN and mode set per plug
    std::array<uint8_t, 9> flashId{};         // maker code, then eight ID bytes
    uint8_t chipEnables = 1;
    uint32_t physicalBlocks = 0;              // flash blocks per chip enable before formatting
    uint8_t passwordState = proto::kPasswordNone;
    std::string password;
    uint32_t configuredPublicSize = 0;        // sectors, from the disk-status configure operation
    bool writeProtect = false;
    bool ledOn = false;
    uint8_t statusCodeByte = 0x01;            // byte 6 of the 06 A0 reply
    std::array<uint8_t, 8> inquirySignature = {'V', 'O', 'L', 'K', '5', '5', '8', '0'};  // bytes 36-43
    SecurityState security;                   // domain drives: the security area
    IspState isp;                             // its own block of the state file
    NandModel nand;                           // not kept in the state file
    RawFlashPages rawPages;                   // not kept in the state file

    const Page* page(const std::string& name) const;
    uint64_t physicalSectors() const;
    // The flash the last preformat left, from the "RD" page (blocks per chip enable x unit x
    // interleave); 0 without the page.
    uint64_t formattedSectors() const;
};

// Text form: one "key value" line each; byte strings in hexadecimal.
std::string serialize(const DriveState& state);
std::optional<DriveState> deserialize(const std::string& text);

// A drive's state file, kept open while the drive is: a save writes the text over the start of
// the file and cuts off what is left behind it, in place, without a temporary file and a rename.
class StateFile {
public:
    StateFile() = default;
    ~StateFile();
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    // Opens the file, or creates it empty.
    bool open(const std::string& path);
    // nullopt when it cannot be read or holds no state.
    std::optional<DriveState> load() const;
    bool save(const DriveState& state);

private:
    int fd_ = -1;
    uint64_t length_ = 0;  // the bytes the file holds
};

}  // namespace emu
