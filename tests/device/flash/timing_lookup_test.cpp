/*
 * Runs TimingLookup against the library the fixture binds and judges it by the bytes it puts into
 * the block. The fixture fills that block with 0x77, so a byte still at 0x77 was never written.
 * The captured debug lines count the requests, since each request that misses leaves one "No
 * timing found" line. Both suite names are aliases of one fixture.
 */
#include <gtest/gtest.h>

#include "records/globals.h"
#include "device/flash_timing.h"
#include "tests/device/flash/timing_fixture.h"

namespace {

using TimingLibrary = TimingFixture;
using Lookup = TimingFixture;

TEST_F(TimingLibrary, BindsBothEntryPointsOnceUnderItsFixedName) {
    EXPECT_NE(BoundDllGetTiming(), nullptr);
    EXPECT_NE(BoundDoPreformat(), nullptr);
    EXPECT_EQ(ParameterData.QuartzLibrary, "libQUARTZ_LUT.so");
    ParameterData.QuartzLibrary = "elsewhere/other.so";
    EXPECT_EQ(LoadTimingLibrary(), 0);
    EXPECT_EQ(ParameterData.QuartzLibrary, "elsewhere/other.so") << "already bound: nothing reloaded";
}

TEST_F(Lookup, CopiesTheRecordOfAPartFoundAtTheFirstRequest) {
    info[396] = 0x02;
    ASSERT_EQ(TimingLookup(block.data(), part(0xEC, kSamsungId), info.data(), 0, firmware), 0);
    EXPECT_EQ(block[0xF4], 0x30);
    EXPECT_EQ(block[0xF5], 0x30);
    EXPECT_EQ(block[0x105], 0x03);
    EXPECT_EQ(block[0x106], 0x06);
    EXPECT_EQ(block[0x10B], 0x02);
    EXPECT_EQ(block[0x10C], 0xA3);
    EXPECT_EQ(block[0x10D], 0xA6);
    EXPECT_EQ(block[0x10E], 0x00);
    EXPECT_EQ(block[0xBC], 0xFF);
    EXPECT_EQ(block[0xC0], 0xFF);
    EXPECT_EQ(block[0x11D], 0x11);
    // A record whose wear-levelling word is 0 leaves those bytes alone.
    EXPECT_EQ(block[0x11A], 0x77);
    EXPECT_EQ(block[0x11B], 0x77);
    EXPECT_EQ(block[0x11C], 0x77);
    EXPECT_EQ(block[0x120], 0x77);
    EXPECT_EQ(count("---- No timing found ----"), 0);
    EXPECT_EQ(count("SetTiming 1= [0xf4::0xf5]=30:30"), 1);
}

TEST_F(Lookup, AsksAgainInTheSecondFormForMakersThatNeedIt) {
    ASSERT_EQ(TimingLookup(block.data(), part(0x98, kToshibaId), info.data(), 0, firmware), 0);
    // The one line comes from the first request, which misses; the second finds the record, so the
    // lookup still returns 0.
    EXPECT_EQ(count("---- No timing found ----"), 1);
    EXPECT_EQ(block[0xF4], 0x28);
    // This record fills the four bytes that the Samsung record leaves at 0x77; 0x11B and 0x11C
    // read low byte first give 0x1234.
    EXPECT_EQ(block[0x11A], 0xEE);
    EXPECT_EQ(block[0x11B], 0x34);
    EXPECT_EQ(block[0x11C], 0x12);
    EXPECT_EQ(block[0x120], 0xEC);
    EXPECT_EQ(block[0x11D], 0x22);
}

TEST_F(Lookup, AnUnknownPartGives255AfterOneRequestOrTwoForRetriedMakers) {
    struct Case {
        uint8_t maker;
        int requests;
    };
    for (const Case c : {Case{0x20, 1}, Case{0xEC, 1}, Case{0x2C, 2}, Case{0x45, 2}, Case{0x89, 2}}) {
        // The count runs over the whole vector, so lines of the previous maker must go first.
        lines.clear();
        EXPECT_EQ(TimingLookup(block.data(), part(c.maker, {1, 2, 3, 4}), info.data(), 0, firmware), 255);
        EXPECT_EQ(count("---- No timing found ----"), c.requests) << std::hex << int(c.maker);
    }
    // All five cases share the block, so one look after the loop covers them.
    EXPECT_EQ(block[0xF4], 0x77);
}

TEST_F(Lookup, RefusesNullBlocks) {
    EXPECT_EQ(TimingLookup(nullptr, part(0xEC, kSamsungId), info.data(), 0, firmware), 1);
    EXPECT_EQ(TimingLookup(block.data(), part(0xEC, kSamsungId), nullptr, 0, firmware), 1);
}

}  // namespace
