/*
 * Loads a tagged customer file and copies out the data behind the tag, leaving data untouched
 * unless every check has passed.
 */
#include "engine/domain/customer_file.h"

#include <cstring>
#include <fstream>

namespace {

constexpr char kTag[4] = {'R', 'Q', 'W', 'E'};

}  // namespace

int ReadCustomerFile(const uint8_t* key, const std::string& path, TCustomerData& data) {
    if (key == nullptr || path.empty()) return 1;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return 2;
    // The file was opened at its end, so tellg gives its size; reading needs the seek back.
    if (static_cast<std::streamoff>(file.tellg()) != static_cast<std::streamoff>(kCustomerFileLength)) return 3;
    char bytes[kCustomerFileLength];
    file.seekg(0);
    file.read(bytes, sizeof bytes);
    // A short read sets failbit but not badbit, so it ends in result 5 below.
    if (file.bad()) return 4;
    if (file.gcount() != static_cast<std::streamsize>(sizeof bytes) || std::memcmp(bytes, kTag, sizeof kTag) != 0)
        return 5;
    std::memcpy(data.data(), bytes + sizeof kTag, data.size());
    return 0;
}
