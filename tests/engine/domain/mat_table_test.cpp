/*
 * Checks the in-place conversion of a 512-byte configuration record between host and device byte
 * order from two sides. One test feeds a byte pattern and checks offsets alone; the other fills
 * named fields of TMatTable and checks where their bytes land. Together they tie the offsets in
 * SwapConfigRecord to the struct's layout, so moving a field means changing both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/domain/mat_table.h"

namespace {

TEST(SwapConfigRecord, ReversesEveryBigEndianField) {
    uint8_t page[512];
    // Bytes within any 256-byte stretch differ, because 7 is odd, so a field that was left alone
    // or swapped with the wrong neighbour cannot look right.
    for (int i = 0; i < 512; ++i) page[i] = static_cast<uint8_t>(i * 7);
    uint8_t before[512];
    std::copy(std::begin(page), std::end(page), before);
    SwapConfigRecord(page);
    auto swapped32 = [&](int at) {
        return page[at] == before[at + 3] && page[at + 1] == before[at + 2] && page[at + 2] == before[at + 1] &&
               page[at + 3] == before[at];
    };
    auto swapped16 = [&](int at) { return page[at] == before[at + 1] && page[at + 1] == before[at]; };
    for (int at = 32; at < 104; at += 4) EXPECT_TRUE(swapped32(at)) << at;
    for (int at : {120, 124, 462}) EXPECT_TRUE(swapped32(at)) << at;
    for (int at = 398; at < 462; at += 4) EXPECT_TRUE(swapped32(at)) << at;
    for (int at : {117, 468, 510}) EXPECT_TRUE(swapped16(at)) << at;
    // Everything else stays.
    for (int at : {0, 31, 104, 116, 119, 128, 397, 466, 467, 470, 509})
        EXPECT_EQ(page[at], before[at]) << at;
}

TEST(SwapConfigRecord, PutsTheRecordsFieldsInDeviceOrderAndBack) {
    TMatTable r;
    std::memset(&r, 0, sizeof r);
    r.DomainSizes[3] = 0x01020304;
    r.OuterSectors = 0x11121314;
    r.HiddenRequestSectors = 0x0A0B;
    r.Signature = 0x8800;
    r.Marker = 'd';
    TMatTable device = r;
    auto* bytes = reinterpret_cast<uint8_t*>(&device);
    SwapConfigRecord(bytes);
    // DomainSizes starts at byte 32, so entry 3 lies at 32 + 3 * 4 = 44.
    EXPECT_EQ(std::vector<uint8_t>(bytes + 44, bytes + 48), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 124, bytes + 128), (std::vector<uint8_t>{0x11, 0x12, 0x13, 0x14}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 117, bytes + 120), (std::vector<uint8_t>{0x0A, 0x0B, 'd'}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + 510, bytes + 512), (std::vector<uint8_t>{0x88, 0x00}));
    // The swap is its own inverse, so the same call serves reading and writing.
    SwapConfigRecord(bytes);
    EXPECT_EQ(std::memcmp(&device, &r, sizeof r), 0);
}

}  // namespace
