/*
 * Checks how GetMPFlashTiming fills the timing block for a flash part. The inputs are the
 * controller code, the firmware bytes, the flash description, the info and rd pages and a
 * parameter file, which advanced() sets up before run() makes the call. The block gets general
 * defaults, then the record of the part, and rules and keys from the parameter file can change
 * single bytes. Bytes that still hold the filler 0x77 were not written, and several tests rely on
 * that.
 */
#include <gtest/gtest.h>

#include "device/controller_codes.h"
#include "device/flash_timing.h"
#include "tests/device/flash/timing_fixture.h"

namespace {

class MPFlashTiming : public TimingFixture {
protected:
    // All inputs except the description and the code come from the fixture, so a change to them
    // stays in force for later calls in the same test. The block is not refilled here either.
    int run(const TFlashDetail& d, uint16_t code = ControllerCodeK461) {
        return GetMPFlashTiming(code, firmware, &d, info.data(), rd.data(), block.data(), path);
    }
    TFlashDetail samsung = part(0xEC, kSamsungId);
};

TEST_F(MPFlashTiming, WritesDefaultsThenTheRecord) {
    advanced("");
    ASSERT_EQ(run(samsung), 0);
    // The clock bytes at 0x105 and 0x106 reappear at 0x10C and 0x10D with 0xA0 added, so 0x03
    // gives 0xA3. The last two rows still show the filler, as no key asked for those bytes.
    const std::pair<int, uint8_t> expected[] = {
        {0xFE, 0x96}, {0x101, 0x96}, {0x102, 0x0F}, {0x103, 0xD0}, {0x104, 0x00},
        {0x107, 0x00}, {0x10A, 0x00}, {0x11A, 0xEE}, {0xF4, 0x30}, {0x105, 0x03},
        {0x106, 0x06}, {0x10C, 0xA3}, {0x10D, 0xA6}, {0xAD, 0x77}, {0x11B, 0x77},
    };
    for (auto [offset, value] : expected) EXPECT_EQ(block[offset], value) << std::hex << offset;
}

TEST_F(MPFlashTiming, RefusesOtherControllersAndUnknownParts) {
    advanced("");
    EXPECT_EQ(run(samsung, ControllerCodeK456), 1);
    EXPECT_EQ(block[0x103], 0x77) << "nothing written for another controller";
    // An accepted controller with a part that has no record gives 255, while a wrong controller or
    // a null info page gives 1.
    EXPECT_EQ(run(part(0x20, {9, 9, 9, 9})), 255);
    EXPECT_EQ(GetMPFlashTiming(ControllerCodeK461, firmware, &samsung, nullptr, rd.data(), block.data(), path), 1);
}

TEST_F(MPFlashTiming, EpromSpeedFromTheInfoPageAndTheParameterFile) {
    struct Case {
        uint8_t eprom;
        const char* keys;
        uint8_t speed;
    };
    // For info bytes 0x02 and 0x03 the speed comes from the file: 30 is stored as it is, -45
    // becomes 0x44 and -3 becomes 0x55. Bytes 0xFF and 0x04 give 0 even with that key. A non-zero
    // "Set EPROM Speed" wins over both and stores 0x0A.
    const Case cases[] = {
        {0x01, "", 85},
        {0x02, "EPROM Speed=30\n", 30},
        {0x03, "EPROM Speed=-45\n", 0x44},
        {0x03, "EPROM Speed=-3\n", 0x55},
        {0xFF, "EPROM Speed=30\n", 0},
        {0x04, "EPROM Speed=30\n", 0},
        {0x01, "EPROM Speed=30\nSet EPROM Speed=1\n", 0x0A},
        {0xFF, "Set EPROM Speed=2\n", 0x0A},
    };
    for (const Case& c : cases) {
        info[246] = c.eprom;
        advanced(c.keys);
        ASSERT_EQ(run(samsung), 0);
        EXPECT_EQ(block[0x104], c.speed) << int(c.eprom) << " " << c.keys;
    }
}

TEST_F(MPFlashTiming, OverridesAcceptOnlyTheirValues) {
    struct Case {
        const char* keys;
        int result;
        int offset;
        uint8_t value;
    };
    // Each key has its own error code from 32 to 37, and a refused value leaves its byte as it
    // was: the default, or the filler if there is none. 0x10000 is the first value too large for
    // two bytes. An empty value counts as no key. In the last row the copyback byte is already
    // written when the cache key fails, so an error can leave the block partly changed.
    const Case cases[] = {
        {"Disable copyback=0x0C\n", 0, 0xC0, 0x0C},
        {"Disable copyback=0\n", 0, 0xC0, 0x00},
        {"Disable copyback=1\n", 32, 0xC0, 0xFF},
        {"Cache=0xCD\n", 0, 0x10E, 0xCD},
        {"Cache=5\n", 33, 0x10E, 0x00},
        {"Cache Read=0x31\n", 0, 0xBC, 0x31},
        {"Cache Read=0x32\n", 34, 0xBC, 0xFF},
        {"Disable wear leveling=0\n", 0, 0x11A, 0x00},
        {"Disable wear leveling=0xEF\n", 35, 0x11A, 0xEE},
        {"Wear leveling command cycle=0xFFFF\n", 0, 0x11C, 0xFF},
        {"Wear leveling command cycle=0x10000\n", 36, 0x11C, 0x77},
        {"Disable password wear leveling=0xEC\n", 0, 0x120, 0xEC},
        {"Disable password wear leveling=0xED\n", 37, 0x120, 0x77},
        {"Cache=\n", 0, 0x10E, 0x00},
        {"Disable copyback=0x0C\nCache=5\n", 33, 0xC0, 0x0C},
    };
    for (const Case& c : cases) {
        // Refilling removes what the previous case wrote, so 0x77 again means untouched.
        block.fill(0x77);
        advanced(c.keys);
        EXPECT_EQ(run(samsung), c.result) << c.keys;
        EXPECT_EQ(block[c.offset], c.value) << c.keys;
    }
}

TEST_F(MPFlashTiming, WearLevelingSwitchFollowsTheFinalValue) {
    advanced("Disable wear leveling=0xEE\n");
    ASSERT_EQ(run(samsung), 0);
    // Byte 0xAD follows the wear leveling value: 0xEE switches it to 0x00, and 0 switches it to
    // 0xEC.
    EXPECT_EQ(block[0xAD], 0x00);
    advanced("Disable wear leveling=0\n");
    ASSERT_EQ(run(samsung), 0);
    EXPECT_EQ(block[0xAD], 0xEC);
    advanced("Wear leveling command cycle=0x1234\n");
    ASSERT_EQ(run(samsung), 0);
    // The command cycle is stored low byte first, so 0x1234 becomes 0x34 followed by 0x12.
    EXPECT_EQ(block[0x11B], 0x34);
    EXPECT_EQ(block[0x11C], 0x12);
}

TEST_F(MPFlashTiming, ChipEnableClockRules) {
    struct Case {
        TFlashDetail detail;
        uint8_t nibble;
        const char* keys;
        std::array<uint8_t, 5> clock;  // 105, 106, 10B, 10C, 10D
    };
    const std::array<uint8_t, 5> hynixFast = {0x02, 0x04, 0x01, 0xA2, 0xA4};
    const std::array<uint8_t, 5> hynixRecord = {0x02, 0x05, 0x01, 0xA2, 0xA5};
    const std::array<uint8_t, 5> samsungFast = {0x01, 0x03, 0x01, 0xA1, 0xA3};
    const std::array<uint8_t, 5> samsungRecord = {0x03, 0x06, 0x02, 0xA3, 0xA6};
    // Eight chip enables take the fast clock in these rows whatever the flash type. Four take it
    // with type 2 but keep the record's clock with type 3 or 13, and two keep it as well. "xCE
    // Flash Clock=0" turns the rule off, so even eight keep the record's clock.
    const Case cases[] = {
        {part(0xAD, kHynixId, 8), 3, "", hynixFast},
        {part(0xAD, kHynixId, 4), 2, "", hynixFast},
        {part(0xAD, kHynixId, 4), 3, "", hynixRecord},
        {part(0xAD, kHynixId, 2), 2, "", hynixRecord},
        {part(0xAD, kHynixId, 8), 2, "xCE Flash Clock=0\n", hynixRecord},
        {part(0xEC, kSamsungId, 8), 4, "", samsungFast},
        {part(0xEC, kSamsungId, 4), 2, "", samsungFast},
        {part(0xEC, kSamsungId, 4), 13, "", samsungRecord},
        {part(0xEC, kSamsungId, 8), 2, "xCE Flash Clock=0\n", samsungRecord},
    };
    for (const Case& c : cases) {
        info[396] = c.nibble;
        advanced(c.keys);
        ASSERT_EQ(run(c.detail), 0);
        // Collecting the five bytes gives one comparison per case, so a failure shows the whole
        // clock setting.
        const std::array<uint8_t, 5> got = {block[0x105], block[0x106], block[0x10B], block[0x10C], block[0x10D]};
        EXPECT_EQ(got, c.clock) << std::hex << int(c.detail.Maker) << " ce " << int(c.detail.ChipEnables)
                                << " nibble " << int(c.nibble) << " " << c.keys;
    }
}

TEST_F(MPFlashTiming, SamsungCacheRuleForEarlyFirmware) {
    struct Case {
        uint8_t fw0, fw1, fw6, fw7;
        uint8_t cache;
    };
    // The cache byte becomes 0xCD for versions 0.0 and 1.1 when firmware byte 6 is 0xFF and byte 7
    // is 1. Versions 1.2 and 2.0 are too late, and changing either of the other two bytes also
    // leaves the cache at 0x00.
    const Case cases[] = {
        {1, 1, 0xFF, 1, 0xCD}, {0, 0, 0xFF, 1, 0xCD}, {2, 0, 0xFF, 1, 0x00},
        {1, 2, 0xFF, 1, 0x00}, {1, 1, 0xFE, 1, 0x00}, {1, 1, 0xFF, 0, 0x00},
    };
    advanced("");
    for (const Case& c : cases) {
        firmware[0] = c.fw0;
        firmware[1] = c.fw1;
        firmware[6] = c.fw6;
        firmware[7] = c.fw7;
        ASSERT_EQ(run(part(0xEC, kSamsungCacheId)), 0);
        EXPECT_EQ(block[0x10E], c.cache) << int(c.fw0) << int(c.fw1) << int(c.fw6) << int(c.fw7);
    }
    firmware[0] = firmware[1] = 1;
    ASSERT_EQ(run(samsung), 0);
    EXPECT_EQ(block[0x10E], 0x00) << "second ID byte without its top bit";
    advanced("Cache=0\n");
    ASSERT_EQ(run(part(0xEC, kSamsungCacheId)), 0);
    EXPECT_EQ(block[0x10E], 0x00) << "the parameter file has the last word";
}

}  // namespace
