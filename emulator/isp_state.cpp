/*
 * Keeps the books of the two-pass downloads and ID-block copies, and turns the lasting part of the
 * ISP state into text lines and back. The command handlers change IspState directly; plugIn() then
 * clears what a plug ends. serializeIsp writes the lines, and readIspField takes them back one at
 * a time, after isIspKey has picked them out. The banks' code is not written, so after loading
 * only its length and digest are known.
 */
#include "emulator/isp_state.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "emulator/hex_text.h"

namespace emu {
namespace {

constexpr const char* kPrefix = "isp.";

}  // namespace

void IspDownload::restart() { *this = IspDownload{}; }

bool IspDownload::complete() const {
    // all_of is true for an empty list, so the codeTaken flags are what rule out a download
    // without code.
    return configTaken[0] && configTaken[1] && codeTaken[0] && codeTaken[1] &&
           std::all_of(confirmed.begin(), confirmed.end(), [](bool c) { return c; });
}

IdBlockCopy& IspState::idBlock(uint8_t index) {
    if (idBlocks.size() <= index) {
        IdBlockCopy erased;
        erased.fill(0xFF);
        // Asking for index 1 of an empty list creates copies 0 and 1, both erased.
        idBlocks.resize(index + 1u, erased);
    }
    return idBlocks[index];
}

void IspState::plugIn() {
    mode = IspMode::kFirmware;
    status = 0;
    burner.restart();
    for (IspDownload& d : downloads) d.restart();
}

// FNV-1a, 64 bits.
uint64_t ispDigest(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    // Changing this order or the constants would no longer match digests already in state files.
    for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
    return hash;
}

std::string serializeIsp(const IspState& isp) {
    std::ostringstream out;
    out << kPrefix << "idblockcopies " << unsigned(isp.idBlockCopies) << "\n";
    out << kPrefix << "idblockflags " << hexOf(isp.idBlockFlags.data(), isp.idBlockFlags.size()) << "\n";
    // These lines carry no index; their order is the copy number, as readIspField appends each
    // one.
    for (const IdBlockCopy& copy : isp.idBlocks) out << kPrefix << "idblock " << hexOf(copy.data(), copy.size()) << "\n";
    for (size_t b = 0; b < isp.banks.size(); ++b) {
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(isp.banks[b].digest));
        out << kPrefix << "bank" << b << " " << isp.banks[b].length << " " << digest << "\n";
    }
    return out.str();
}

bool isIspKey(const std::string& key) { return key.rfind(kPrefix, 0) == 0; }

bool readIspField(IspState& isp, const std::string& key, const std::string& value) {
    // The prefix is cut off unchecked, so the key must have passed isIspKey.
    const std::string name = key.substr(std::string(kPrefix).size());
    if (name == "idblockcopies") {
        unsigned n = 0;
        if (std::sscanf(value.c_str(), "%u", &n) != 1 || n > 255) return false;
        isp.idBlockCopies = static_cast<uint8_t>(n);
        return true;
    }
    if (name == "idblockflags") return bytesOf(value, isp.idBlockFlags.data(), isp.idBlockFlags.size());
    if (name == "idblock") {
        IdBlockCopy copy;
        if (!bytesOf(value, copy.data(), copy.size())) return false;
        isp.idBlocks.push_back(copy);
        return true;
    }
    for (size_t b = 0; b < isp.banks.size(); ++b) {
        if (name != "bank" + std::to_string(b)) continue;
        unsigned long length = 0;
        unsigned long long digest = 0;
        if (std::sscanf(value.c_str(), "%lu %llx", &length, &digest) != 2) return false;
        isp.banks[b].length = static_cast<uint32_t>(length);
        isp.banks[b].digest = digest;
        return true;
    }
    return false;
}

}  // namespace emu
