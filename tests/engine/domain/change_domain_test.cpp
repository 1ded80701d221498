/*
 * Checks how a device's capacity is divided between one or two domains and how the result is laid
 * down in a configuration record. No drive is involved: the record goes to a callback that stores
 * it and returns a chosen result, so a test sees both the record and the reaction to a failed
 * write. Sizes follow from the device's capacity and unit, and positions are whole units.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/domain/change_domain.h"
#include "tests/engine/domain/domain_device.h"
#include "records/globals.h"

namespace {

using domaintest::deviceOf;

// Kind 4 succeeds with the id 0xFF, so success has to be judged by the result and not by the id.
// An unknown kind returns 1 and leaves the output as it was, here 0xAA.
TEST(DomainIdOfKind, TheFirstMatchingPairGivesTheId) {
    struct Case {
        uint8_t kind;
        int result;
        uint8_t id;
    } cases[] = {{1, 0, 5}, {2, 0, 6}, {3, 0, 10}, {4, 0, 0xFF}, {0, 0, 7}, {5, 1, 0xAA}, {0xFF, 1, 0xAA}};
    for (const Case& c : cases) {
        uint8_t id = 0xAA;
        EXPECT_EQ(DomainIdOfKind(c.kind, &id), c.result) << int(c.kind);
        EXPECT_EQ(id, c.id) << int(c.kind);
    }
}

class ChangeDomain : public ::testing::Test {
protected:
    void SetUp() override {
        ParameterData.Reset();
        // Distinct values that have to reappear in the record, which shows that it takes them from
        // the global parameters.
        ParameterData.SecurityFlags = 0x15;
        ParameterData.NumberRetries = 7;
        slot_.ErrCode = 0;
    }
    void TearDown() override { ParameterData.Reset(); }

    int run(const TDomainDevice& device, uint8_t kindA, uint8_t kindB, uint32_t sizeB, int writeResult = 0) {
        // A value that no case expects, so both the capacity on success and the 0 on failure must
        // have been written by the call.
        capacity_ = 0xDEAD;
        // Records add up in written_ across calls; a test that loops over cases clears it before
        // each run.
        return TestDevGetChangeDomainLarge(slot_, device, kindA, kindB, sizeB, &capacity_, [&](const TMatTable& r) {
            written_.push_back(r);
            return writeResult;
        });
    }

    TSlotData slot_;
    uint32_t capacity_ = 0;
    std::vector<TMatTable> written_;
};

// In numbers: 1000000 sectors hold 976 whole units of 1024, which is 999424. One unit goes to the
// removable rest, leaving 998400 for the hidden part, and that equals 2 x 498688 + 1024. The used
// sectors are therefore 999424, and the outer sectors 1000000 - 998400 = 1600.
TEST_F(ChangeDomain, AHiddenDomainNearlyFillsTheDevice) {
    ASSERT_EQ(run(deviceOf(1000000, 1024), 1, 2, 0), 0);
    EXPECT_EQ(slot_.TestItem, 0x13);
    EXPECT_EQ(slot_.ErrCode, 0);
    EXPECT_EQ(capacity_, 1000000u);
    ASSERT_EQ(written_.size(), 1u);
    const TMatTable& r = written_[0];
    // 498,688 sectors requested, 998,400 on the device; the record names the whole device as
    // domain 0, the removable rest of 1024 sectors behind the hidden copies.
    EXPECT_EQ(+r.HiddenRequestSectors, 498688 & 0xFFFF);  // a packed field: read by value
    EXPECT_EQ(r.OuterSectors, 1000000u - 998400u);
    EXPECT_EQ(r.DomainSizes[0], 1000000u);
    EXPECT_EQ(r.DomainStarts[1], 998400u);
    EXPECT_EQ(r.DomainSizes[1], 1024u);
    EXPECT_EQ(r.UsedSectors, 998400u + 1024u);
    EXPECT_EQ(r.DomainIds[0], 5);
    EXPECT_EQ(r.DomainIds[1], 6);
    EXPECT_EQ(r.DomainKinds[0], 1);
    EXPECT_EQ(r.DomainKinds[1], 2);
    EXPECT_EQ(r.LunCount, 1);
    EXPECT_EQ(r.SecurityFlags, 0x15);
    EXPECT_EQ(r.NumberRetries, 7u);
    EXPECT_EQ(r.Signature, 0x8800);
}

// For the pair, 5000 sectors are rounded up to five units, 5120. The device has 976 whole units,
// so the second domain starts at unit 971, which is 971 x 1024 = 994304. The first domain's size
// remains the full capacity. A second kind of 0 or 0xFF means a single domain starting at 0.
TEST_F(ChangeDomain, OneDomainOrTwo) {
    struct Case {
        const char* name;
        uint32_t capacity;
        uint8_t kindA, kindB;
        uint32_t sizeB;
        std::vector<uint32_t> sizes, starts;
        std::vector<uint8_t> ids;
    } cases[] = {
        // A kind without a domain id still gets a domain.
        {"kind 4 alone", 1024000, 4, 0, 0, {1024000}, {0}, {0xFF}},
        {"kind 2 alone, 0xFF for no second", 1024000, 2, 0xFF, 0, {1024000}, {0}, {6}},
        {"a hidden domain alone", 1024000, 1, 0, 0, {1024000}, {0}, {5}},
        {"removable and CD-ROM", 1000000, 2, 3, 5000, {1000000, 5120}, {0, 994304}, {6, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written_.clear();
        ASSERT_EQ(run(deviceOf(c.capacity, 1024), c.kindA, c.kindB, c.sizeB), 0);
        EXPECT_EQ(capacity_, c.capacity);
        ASSERT_EQ(written_.size(), 1u);
        // Entries beyond the present domains have to be zero, in sizes, starts and ids alike.
        for (size_t i = 0; i < 8; ++i) {
            const bool present = i < c.sizes.size();
            EXPECT_EQ(written_[0].DomainSizes[i], present ? c.sizes[i] : 0u) << i;
            EXPECT_EQ(written_[0].DomainStarts[i], present ? c.starts[i] : 0u) << i;
            EXPECT_EQ(written_[0].DomainIds[i], present ? c.ids[i] : 0) << i;
        }
    }
}

// Kind A 0 is refused with 1 although the id lookup knows kind 0. A second size of 0 asks for the
// rest of the device, which works for a removable domain behind a hidden one but not for a CD-ROM.
// The first seven cases fail before the callback runs; in the last one the record was already
// handed over, and the capacity is still reported as 0.
TEST_F(ChangeDomain, FailsWithTheStepsIds) {
    struct Case {
        const char* name;
        TDomainDevice device;
        uint8_t kindA, kindB;
        uint32_t sizeB;
        int writeResult;
        int result;
        uint16_t error;
        bool writes;
    } cases[] = {
        {"no kind A", deviceOf(1000000, 1024), 0, 2, 0, 0, 1, 3003, false},
        {"kind A 0xFF", deviceOf(1000000, 1024), 0xFF, 2, 0, 0, 1, 3003, false},
        {"kind A 5 has no id", deviceOf(1000000, 1024), 5, 2, 0, 0, 2, 3202, false},
        {"kind B 5 has no id", deviceOf(1000000, 1024), 1, 5, 0, 0, 2, 3202, false},
        {"size B above the device", deviceOf(1000000, 1024), 1, 2, 2000000, 0, 3, 3201, false},
        {"a CD-ROM rest", deviceOf(1000000, 1024), 1, 3, 0, 0, 3, 3201, false},
        {"a unit of 0", deviceOf(1000000, 0), 1, 2, 0, 0, 3, 3201, false},
        // The information write sets its own error.
        {"the write fails", deviceOf(1000000, 1024), 1, 2, 0, 6, 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written_.clear();
        slot_.ErrCode = 0;
        EXPECT_EQ(run(c.device, c.kindA, c.kindB, c.sizeB, c.writeResult), c.result);
        EXPECT_EQ(slot_.ErrCode, c.error);
        EXPECT_EQ(slot_.TestItem, 0x13);
        EXPECT_EQ(capacity_, 0u);
        EXPECT_EQ(written_.size(), c.writes ? 1u : 0u);
    }
}

}  // namespace
