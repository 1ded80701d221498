/*
 * Checks how a list of domains becomes the configuration record. Each case hands a layout and a
 * device's capacity and unit to DevTranslateU3Cfg2MatTable, then compares the record's fields or
 * the result code. Domains are placed in list order, each rounded up to whole units, and a
 * removable domain of size 0 takes what the others leave. The last two tests turn the debug flag
 * on and look at the file it produces, so they run inside a temporary folder.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/domain/domain_translation.h"
#include "tests/engine/domain/domain_device.h"
#include "tests/support/temp_folder.h"

namespace {

using domaintest::deviceOf;

namespace fs = std::filesystem;

// Stands in LunNumbers for a hidden domain, and in the three index bytes when a layout has no
// hidden domain.
constexpr uint8_t X = 0xFF;

struct Domain {
    uint8_t kind;
    uint8_t id;
    uint32_t sectors;
};

// Appends at DomainCount, so it relies on a new TDomainLayout starting with a count of 0. An empty
// list gives the layout that is refused with result 1.
TDomainLayout layoutOf(const std::vector<Domain>& domains) {
    TDomainLayout layout;
    for (const Domain& d : domains) {
        layout.DomainKinds[layout.DomainCount] = d.kind;
        layout.DomainIds[layout.DomainCount] = d.id;
        layout.DomainSectors[layout.DomainCount] = d.sectors;
        ++layout.DomainCount;
    }
    return layout;
}

// In the first case the hidden domain takes twice its request: 64 becomes 128 and rounds up to one
// unit of 256. The 1000000 sectors hold 3906 whole units, 999936 sectors; less 256 and the fixed
// 204800, that leaves 794880 for the domain of size 0. The 64 sectors short of a unit stay free.
TEST(DevTranslateU3Cfg2MatTable, LaysTheDomainsOneAfterTheOther) {
    struct Case {
        const char* name;
        uint32_t capacity;
        uint16_t unit;
        std::vector<Domain> domains;
        std::vector<uint32_t> sizes, starts;
        // The outer sectors are the capacity less the last hidden domain's rounded size, or 0
        // without one: a request of 5000 doubles to 10000, rounds to 10240 in units of 512, and
        // leaves 89760 of 100000.
        uint32_t used, free, outer;
        // LunNumbers runs parallel to the domains and counts the visible ones from 0. LunMap
        // counts from 1 and has no gaps for hidden domains, so it can be shorter than the list.
        std::vector<uint8_t> lunNumbers, lunMap;
        std::array<uint8_t, 5> bytes112;  // LUN count + 1, LUN count, hidden index, copy, index + 1
        // The first hidden domain's request as given, neither doubled nor rounded.
        uint16_t hiddenRequest;
    } cases[] = {
        {"hidden, rest, fixed", 1000000, 256, {{1, 5, 64}, {2, 6, 0}, {2, 6, 204800}},
         {256, 794880, 204800}, {0, 256, 795136}, 999936, 64, 999744,
         {X, 0, 1}, {1, 2}, {3, 2, 0, 0, 1}, 64},
        {"no hidden domain", 1000000, 256, {{2, 6, 0}, {3, 10, 4096}},
         {995840, 4096}, {0, 995840}, 999936, 64, 0,
         {0, 1}, {1, 2}, {3, 2, X, X, X}, 0},
        {"no rest domain", 10000, 1024, {{1, 5, 100}, {2, 6, 2000}},
         {1024, 2048}, {0, 1024}, 3072, 6928, 8976,
         {X, 0}, {1}, {2, 1, 0, 0, 1}, 100},
        // The first hidden domain names the index, the last one the outer sectors.
        {"two hidden after a removable", 100000, 512, {{2, 6, 1024}, {1, 5, 10}, {1, 5, 5000}},
         {1024, 512, 10240}, {0, 1024, 1536}, 11776, 88224, 89760,
         {0, X, X}, {1}, {2, 1, 1, 1, 2}, 10},
        {"exactly the capacity", 4096, 1024, {{2, 6, 3000}, {2, 6, 1024}},
         {3072, 1024}, {0, 3072}, 4096, 0, 0,
         {0, 1}, {1, 2}, {3, 2, X, X, X}, 0},
        // Only the low 16 bits of the hidden request are kept.
        {"a hidden request above 16 bits", 1000000, 1024, {{1, 5, 0x10020}, {2, 6, 0}},
         {132096, 867328}, {0, 132096}, 999424, 576, 867904,
         {X, 0}, {1}, {2, 1, 0, 0, 1}, 0x0020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Domain>& domains = c.domains;
        TMatTable r;
        // With the record filled beforehand, an entry that the translation leaves unwritten shows
        // up as 0xEE instead of the expected 0.
        std::memset(&r, 0xEE, sizeof r);
        ASSERT_EQ(DevTranslateU3Cfg2MatTable(deviceOf(c.capacity, c.unit), layoutOf(domains), &r, 0, 6), 0);
        for (size_t i = 0; i < 8; ++i) {
            const bool present = i < domains.size();
            EXPECT_EQ(r.DomainSizes[i], present ? c.sizes[i] : 0u) << i;
            EXPECT_EQ(r.DomainStarts[i], present ? c.starts[i] : 0u) << i;
            EXPECT_EQ(r.DomainKinds[i], present ? domains[i].kind : 0) << i;
            EXPECT_EQ(r.DomainIds[i], present ? domains[i].id : 0) << i;
            EXPECT_EQ(r.LunNumbers[i], present ? c.lunNumbers[i] : 0) << i;
            EXPECT_EQ(r.LunMap[i], i < c.lunMap.size() ? c.lunMap[i] : 0) << i;
        }
        EXPECT_EQ(r.UsedSectors, c.used);
        EXPECT_EQ(r.FreeSectors, c.free);
        EXPECT_EQ(r.UsedSectors + r.FreeSectors, c.capacity);
        EXPECT_EQ(r.OuterSectors, c.outer);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
        EXPECT_EQ(std::vector<uint8_t>(bytes + 112, bytes + 117), std::vector<uint8_t>(c.bytes112.begin(), c.bytes112.end()));
        EXPECT_EQ(bytes[117] | bytes[118] << 8, c.hiddenRequest);
    }
}

TEST(DevTranslateU3Cfg2MatTable, CarriesTheLayoutAndDeviceFields) {
    TDomainLayout layout = layoutOf({{1, 5, 64}, {2, 6, 0}, {2, 6, 204800}});
    layout.Lead = 0x5C;
    for (uint8_t i = 0; i < 8; ++i) layout.Trailer[i] = static_cast<uint8_t>(0x40 + i);
    TDomainDevice device = deviceOf(1000000, 256);
    // Differs from the 0x8800 that deviceOf() sets, so a constant signature in the translation
    // would not pass.
    device.ConfigSignature = 0x8812;
    TMatTable r;
    std::memset(&r, 0xEE, sizeof r);
    ASSERT_EQ(DevTranslateU3Cfg2MatTable(device, layout, &r, 0x16, 9), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(bytes[119], 'd');
    EXPECT_EQ(r.NumberRetries, 9u);
    EXPECT_EQ(bytes[128], 0x5C);
    EXPECT_EQ(bytes[129], 0x16);
    EXPECT_EQ(bytes[510] | bytes[511] << 8, 0x8812);
    // One option byte per domain; none for entries without a domain.
    EXPECT_EQ(std::vector<uint8_t>(bytes + 24, bytes + 32), (std::vector<uint8_t>{0x40, 0x41, 0x42, 0, 0, 0, 0, 0}));
    // Every byte the host does not build is zero, the device's fields included.
    for (int at = 130; at < 510; ++at) EXPECT_EQ(bytes[at], 0) << at;
}

// Result 1 is an empty list, 3 a size of 0 on a domain that is not removable, 4 a second removable
// domain of size 0, and 5 a layout that does not fit. Two cases miss narrowly: 3000 and 1025 round
// to 3072 + 2048 = 5120 of 4096 sectors, and 500000 doubled is exactly the capacity but rounds up
// to 1000192.
TEST(DevTranslateU3Cfg2MatTable, RefusesLayoutsItCannotPlace) {
    struct Case {
        const char* name;
        uint32_t capacity;
        uint16_t unit;
        std::vector<Domain> domains;
        int result;
    } cases[] = {
        {"no domains", 1000000, 256, {}, 1},
        {"CD-ROM without a size", 1000000, 256, {{2, 6, 1024}, {3, 10, 0}}, 3},
        {"hidden without a size", 1000000, 256, {{1, 5, 0}, {2, 6, 0}}, 3},
        {"two without a size", 1000000, 256, {{1, 5, 64}, {2, 6, 0}, {2, 6, 0}}, 4},
        {"one unit too many", 4096, 1024, {{2, 6, 3000}, {2, 6, 1025}}, 5},
        {"the hidden copies exceed it", 1000000, 256, {{1, 5, 500000}, {2, 6, 0}}, 5},
        // Sizes whose rounding or doubling would wrap in 32 bits.
        {"a size that rounds past 2^32", 1000000, 256, {{2, 6, 0xFFFFFFFF}, {2, 6, 1024}}, 5},
        {"a hidden size that doubles past 2^32", 1000000, 256, {{1, 5, 0x80000000}, {2, 6, 0}}, 5},
        {"positions that sum past 2^32", 1000000, 256, {{2, 6, 1024}, {2, 6, 0xFFFFFC00}}, 5},
        {"a unit of 0", 1000000, 0, {{1, 5, 64}, {2, 6, 0}}, 5},
    };
    for (const Case& c : cases) {
        TMatTable r;
        // The three wrapping cases each reach exactly 2^32, which is 0 in 32 bits and would seem
        // to fit: 0xFFFFFFFF rounded up to a unit, 0x80000000 doubled, and 1024 + 0xFFFFFC00.
        EXPECT_EQ(DevTranslateU3Cfg2MatTable(deviceOf(c.capacity, c.unit), layoutOf(c.domains), &r, 0, 6), c.result)
            << c.name;
    }
}

// Runs in a folder of its own: the debug file goes to the working folder.
class TranslationDebugFile : public ::testing::Test {
protected:
    // The working folder belongs to the whole process, so the old one is kept for TearDown().
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(temp_.path());
    }
    void TearDown() override { fs::current_path(old_); }
    txktest::TempFolder temp_;
    fs::path old_;
};

TEST_F(TranslationDebugFile, HoldsTheRecordInHostOrder) {
    TDomainDevice device = deviceOf(1000000, 256);
    device.DebugFlag = 1;
    TMatTable r;
    ASSERT_EQ(DevTranslateU3Cfg2MatTable(device, layoutOf({{1, 5, 64}, {2, 6, 0}}), &r, 0, 6), 0);
    std::ifstream file(temp_.path() / "DBG_DevTranslateU3Cfg2MatTable_Mat.dat", std::ios::binary);
    const std::vector<char> stored{std::istreambuf_iterator<char>(file), {}};
    // Has to stop the test on a short file, since the comparison below reads sizeof r bytes from
    // it.
    ASSERT_EQ(stored.size(), sizeof r);
    EXPECT_EQ(std::memcmp(stored.data(), &r, sizeof r), 0);
}

TEST_F(TranslationDebugFile, AFileThatDoesNotOpenGives240) {
    // A folder of the same name makes the open fail whatever rights the test runs with.
    fs::create_directory(temp_.path() / "DBG_DevTranslateU3Cfg2MatTable_Mat.dat");
    TDomainDevice device = deviceOf(1000000, 256);
    device.DebugFlag = 1;
    TMatTable r;
    EXPECT_EQ(DevTranslateU3Cfg2MatTable(device, layoutOf({{1, 5, 64}, {2, 6, 0}}), &r, 0, 6), 240);
}

}  // namespace
