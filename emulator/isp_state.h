// What the controller's ISP keeps: where its program runs (firmware, boot ROM, the downloaded
// burner, the burner's ISP), the downloads under way, the ID-block copies the burner keeps and
// the two firmware banks. The mode, the status and the downloads last until the next plug; the
// ID-block copies, their count and flags and the banks' digests are kept in the state file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/protocol.h"

namespace emu {

enum class IspMode : uint8_t { kFirmware, kBootRom, kBurner, kBurnerIsp };

// Status the controller leaves when a second pass differs from the first.
inline constexpr uint8_t kIspStatusPassMismatch = 0xE3;

using IdBlockCopy = std::array<uint8_t, proto::isp::kIdBlockLength>;

// One program sent in two passes: its configuration sector and code as the first pass gave them,
// and which of its sectors the second pass confirmed.
struct IspDownload {
    std::array<uint8_t, proto::kSectorSize> config{};
    bool configTaken[2] = {false, false};
    bool codeTaken[2] = {false, false};
    std::vector<uint8_t> code;
    std::vector<bool> confirmed;  // per code sector

    void restart();
    // Both passes of configuration and code arrived, the second equal to the first.
    bool complete() const;
};

// A burned bank as the state file keeps it: the code's length and a digest of its bytes.
struct IspBank {
    uint32_t length = 0;
    uint64_t digest = 0;
    std::vector<uint8_t> code;  // in memory only
};

struct IspState {
    IspMode mode = IspMode::kFirmware;
    uint8_t status = 0;
    IspDownload burner;
    std::array<IspDownload, proto::isp::kBankCount> downloads;
    std::array<IspBank, proto::isp::kBankCount> banks;
    uint8_t idBlockCopies = 2;
    std::array<uint8_t, 2> idBlockFlags = {1, 0};
    std::vector<IdBlockCopy> idBlocks;  // as many as idBlockCopies once touched; erased: 0xFF

    // The copy, erased until written.
    IdBlockCopy& idBlock(uint8_t index);
    // A plug starts the firmware; downloads are lost.
    void plugIn();
};

uint64_t ispDigest(const std::vector<uint8_t>& bytes);

// The state file's ISP block: lines whose keys begin "isp.".
std::string serializeIsp(const IspState& isp);
bool isIspKey(const std::string& key);
bool readIspField(IspState& isp, const std::string& key, const std::string& value);

}  // namespace emu
