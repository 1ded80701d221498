/*
 * Reads a tagged customer file and stores its data in keyed security sectors. WriteCustomizeFile
 * loads and checks the file before it touches the device, then prepares the sectors with the key,
 * writes them, reads them back and compares. It stops at the first step that fails and returns
 * that step's number.
 */
#include "engine/domain/customize_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "device/security_sequences.h"
#include "engine/domain/on_start.h"
#include "platform/fs/fs.h"

namespace {

constexpr char kCustomizeTag[4] = {'R', 'Q', 'W', 'E'};
constexpr uint32_t kCustomizeSectors = kCustomizeDataBytes / 512;

// unique_ptr does not call its deleter for a null pointer, so fclose runs only on a file that was
// opened.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int ReadCustomizeFile(const std::string& path, uint8_t* data) {
    if (!plat::fs::opensAsFile(path)) return 2;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(plat::fs::hostPath(path).c_str(), "rb"));
    if (!file) return 2;
    if (plat::fs::fileSize(path) != kCustomizeFileBytes) return 3;
    uint8_t content[kCustomizeFileBytes];
    const size_t read = std::fread(content, 1, sizeof content, file.get());
    // Tested before the length, because a read error also returns fewer bytes and would otherwise
    // be reported as 5.
    if (std::ferror(file.get())) return 4;
    if (read < sizeof content || std::memcmp(content, kCustomizeTag, sizeof kCustomizeTag) != 0) return 5;
    std::memcpy(data, content + sizeof kCustomizeTag, kCustomizeDataBytes);
    return 0;
}

int COnStart::WriteCustomizeFile(uint8_t letter, uint16_t firstSector, uint16_t count, const uint8_t* key,
                                 const std::string& path) {
    // The file holds four sectors: a longer run would move bytes beyond its data.
    if (!key || path.empty() || count > kCustomizeSectors) return 1;
    uint8_t data[kCustomizeDataBytes];
    if (int r = ReadCustomizeFile(path, data)) return r;
    // A result of 5 can come from here or from ReadCustomizeFile, so it does not tell by itself
    // whether the device was reached.
    if (NT_SecKeyed6465Sectors(letter, firstSector, count, key) != 0) return 5;
    if (NT_SecWriteKeyedSectors(letter, firstSector, count, key, data) != 0) return 6;
    uint8_t back[kCustomizeDataBytes];
    // Gives any byte the read does not fill a known value instead of whatever was on the stack.
    std::memset(back, 0xFF, sizeof back);
    if (NT_SecReadKeyedSectors(letter, firstSector, count, key, back) != 0) return 7;
    return std::memcmp(back, data, sizeof data) == 0 ? 0 : 8;
}
