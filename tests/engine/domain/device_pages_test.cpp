// The domain sequencer's reading of a drive's pages: the values of the record in force, the
// pages kept in the slot record, and every refusal with its id and number.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "device/byte_order.h"
#include "engine/domain/on_start.h"
#include "tests/engine/domain/domain_slot.h"

namespace {

class DomainPages : public domaintest::DomainSlot {};

// The record page is changed on the drive before the read, so the values checked must have
// travelled through it. Numbers in the record are stored high byte first. Capacity and unit are
// compared with what the page itself says, not with constants.
TEST_F(DomainPages, TheRecordInForceGivesCapacityUnitAndHiddenSizes) {
    changePage(proto::kPageIf2r, [](uint8_t* p) {
        putBig32(p + 32, 4096);   // domain 0
        putBig32(p + 124, 123456);  // outer sectors
        p[128] = 0x15;
        p[131] = 0x7E;
    });
    COnStart sequencer(0, 1);
    ASSERT_EQ(sequencer.ReadDevicePages(0, letter(), 1), 0) << slot().ErrCode;
    const emu::Page record = page(proto::kPageIf2r);
    EXPECT_EQ(sequencer.DeviceCapacity, big32(record.data() + proto::record::kTotalSectors));
    EXPECT_EQ(sequencer.UnitSectors, big16(record.data() + proto::record::kUnitSectors));
    EXPECT_EQ(sequencer.ConfigSignature, 0x8800);
    EXPECT_EQ(sequencer.HiddenDomainSectors, 4096u);
    EXPECT_EQ(sequencer.OuterSectors, 123456u);
    EXPECT_EQ(sequencer.ConfigFlags[0], 0x15);
    EXPECT_EQ(sequencer.ConfigFlags[3], 0x7E);
    // The info buffer joins two pages: the INFO page in its first 512 bytes and the IF2F page
    // behind it. The copy has to equal the whole buffer.
    EXPECT_EQ(std::memcmp(slot().InfoBuffer, page(proto::kPageInfo).data(), 512), 0);
    EXPECT_EQ(std::memcmp(slot().InfoBuffer + 512, page(proto::kPageIf2f).data(), 512), 0);
    EXPECT_EQ(std::memcmp(slot().InfoBufferCopy, slot().InfoBuffer, sizeof slot().InfoBuffer), 0);
    EXPECT_EQ(slot().RdPage[0], 0xA5);
    EXPECT_EQ(std::memcmp(slot().InfoPage + 196, "TaRnEx", 6), 0);
    EXPECT_NE(slot().ChipSizeMB, 0u);
    EXPECT_EQ(sequencer.DeviceMode, slot().InfoPage[390]);
}

TEST_F(DomainPages, WithoutTheRecordTheInfoBuffersStayEmpty) {
    COnStart sequencer(0, 0);
    // Filled with a non-zero pattern, so the zeros found afterwards show that the read clears the
    // buffer even when the last argument leaves the record out. The RD page is still read in that
    // case.
    std::memset(slot().InfoBuffer, 0x5A, sizeof slot().InfoBuffer);
    ASSERT_EQ(sequencer.ReadDevicePages(0, letter(), 0), 0);
    EXPECT_EQ(sequencer.DeviceCapacity, 0u);
    for (uint8_t b : slot().InfoBuffer) ASSERT_EQ(b, 0);
    EXPECT_EQ(slot().RdPage[0], 0xA5);
}

struct Refusal {
    const char* what;
    const char* pageName;
    // Edits the page's bytes in place, and a case changes just enough to break one condition.
    std::function<void(uint8_t*)> change;
    int result;
    uint16_t errCode;
};

TEST_F(DomainPages, Refusals) {
    // The result id names the condition that failed, while the error code is shared: 3034 for the
    // record, INFO and IF2F pages, 3035 for the RD page. A unit of 0 and a unit of 24 are told
    // apart, with 3 and 4.
    const Refusal cases[] = {
        {"record signature", proto::kPageIf2r, [](uint8_t* p) { p[510] = 0x77; }, 2, 3034},
        {"no capacity", proto::kPageIf2r, [](uint8_t* p) { putBig32(p + proto::record::kTotalSectors, 0); }, 3, 3034},
        {"no unit", proto::kPageIf2r, [](uint8_t* p) { putBig16(p + proto::record::kUnitSectors, 0); }, 3, 3034},
        {"unit of 24", proto::kPageIf2r, [](uint8_t* p) { putBig16(p + proto::record::kUnitSectors, 24); }, 4, 3034},
        {"\"NO INFO\"", proto::kPageInfo, [](uint8_t* p) { std::memcpy(p, "NO INFO", 7); }, 6, 3034},
        {"INFO without signature", proto::kPageInfo, [](uint8_t* p) { p[196] = 'X'; }, 6, 3034},
        {"IF2F without 88 00", proto::kPageIf2f, [](uint8_t* p) { p[511] = 1; }, 8, 3034},
        {"RD page not valid", proto::kPageRd, [](uint8_t* p) { p[0] = 0; }, 10, 3035},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the page as it was. It is put back at the end of the loop body, so the next case
        // starts from a drive with only its own change.
        const emu::Page before = page(c.pageName);
        changePage(c.pageName, c.change);
        slot().ErrCode = 0;
        // A new sequencer for each case, so no values read in an earlier case remain in it.
        COnStart sequencer(0, 1);
        EXPECT_EQ(sequencer.ReadDevicePages(0, letter(), 1), c.result);
        EXPECT_EQ(slot().ErrCode, c.errCode);
        changePage(c.pageName, [&](uint8_t* p) { std::memcpy(p, before.data(), before.size()); });
    }
}

TEST(FindDomain, FirstMatchAmongTheLayoutsDomains) {
    SlotTable.Reset();
    COnStart sequencer(0, 0);
    TDomainLayout& l = sequencer.Layout;
    // One less than the number of entries filled in below, so the fourth entry lies outside the
    // layout.
    l.DomainCount = 3;
    const uint8_t kinds[] = {2, 1, 3, 1};
    const uint8_t ids[] = {6, 5, 10, 5};
    std::memcpy(l.DomainKinds, kinds, sizeof kinds);
    std::memcpy(l.DomainIds, ids, sizeof ids);
    // With byKind 1 the value is looked up among the kinds, with 0 among the ids: kind 3 and id 10
    // both lead to index 2. When nothing matches, the result is 1 and the index is set to 0xFF,
    // replacing the 0x55 it starts with.
    struct Case {
        uint8_t byKind, value;
        int result;
        uint8_t index;
    } cases[] = {
        {1, 1, 0, 1}, {1, 3, 0, 2}, {1, 2, 0, 0}, {0, 10, 0, 2}, {0, 6, 0, 0},
        {1, 4, 1, 0xFF}, {0, 4, 1, 0xFF},
    };
    for (const auto& c : cases) {
        uint8_t index = 0x55;
        EXPECT_EQ(sequencer.FindDomain(c.byKind, c.value, &index), c.result) << int(c.byKind) << "/" << int(c.value);
        EXPECT_EQ(index, c.index) << int(c.byKind) << "/" << int(c.value);
    }
    // Only the entry of kind 2 is left in range, so kind 1, found at index 1 before, is no longer
    // found.
    l.DomainCount = 1;
    uint8_t index = 0;
    EXPECT_EQ(sequencer.FindDomain(1, 1, &index), 1) << "only the first DomainCount entries count";
}

}  // namespace
