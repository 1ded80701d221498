/*
 * Converts a record between host and device byte order in place, driven by a table of its
 * multi-byte fields.
 */
#include "engine/domain/mat_table.h"

#include <algorithm>

namespace {

// A run covers neighbouring fields of equal width: FreeSectors with count 2 takes in UsedSectors
// too. A multi-byte field without a run would keep its host order.
struct FieldRun {
    size_t offset;
    size_t width;  // bytes per field
    size_t count;
};

// The multi-byte fields of the record.
constexpr FieldRun ConfigRecordFields[] = {
    {offsetof(TMatTable, DomainSizes), 4, 8},          {offsetof(TMatTable, DomainStarts), 4, 8},
    {offsetof(TMatTable, FreeSectors), 4, 2},          {offsetof(TMatTable, HiddenRequestSectors), 2, 1},
    {offsetof(TMatTable, NumberRetries), 4, 2},        {offsetof(TMatTable, DeviceWordsA), 4, 8},
    {offsetof(TMatTable, DeviceWordsB), 4, 8},         {offsetof(TMatTable, TotalSectors), 4, 1},
    {offsetof(TMatTable, UnitSectors), 2, 1},          {offsetof(TMatTable, Signature), 2, 1},
};

}  // namespace

// Applying it twice restores the original, so callers must track the current order. UnitSectors 64
// turns from 40 00 into 00 40.
void SwapConfigRecord(uint8_t* page) {
    for (const FieldRun& run : ConfigRecordFields)
        for (size_t i = 0; i < run.count; ++i) {
            uint8_t* field = page + run.offset + i * run.width;
            std::reverse(field, field + run.width);
        }
}
