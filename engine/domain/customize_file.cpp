// The customer file written into four keyed security sectors and read back.
#include <cstring>

#include "device/security_sequences.h"
#include "engine/domain/customer_file.h"
#include "engine/domain/on_start.h"

namespace {

constexpr uint32_t kCustomerSectors = kCustomerDataLength / 512;

}  // namespace

int COnStart::WriteCustomizeFile(uint8_t letter, uint16_t firstSector, uint16_t count, const uint8_t* key,
                                 const std::string& path) {
    // The file holds four sectors: a longer run would move bytes beyond its data.
    if (count > kCustomerSectors) return 1;
    TCustomerData data;
    if (int r = ReadCustomerFile(key, path, data)) return r;
    if (NT_SecKeyed6465Sectors(letter, firstSector, count, key) != 0) return 5;
    if (NT_SecWriteKeyedSectors(letter, firstSector, count, key, data.data()) != 0) return 6;
    TCustomerData back;
    back.fill(0xFF);
    if (NT_SecReadKeyedSectors(letter, firstSector, count, key, back.data()) != 0) return 7;
    return back == data ? 0 : 8;
}
