/*
 * Calls three C entry points of a flash lookup library directly and compares the bytes and words
 * they write. The timing tests build a request buffer that the call also uses for its answer, then
 * examine the record left there. The layout tests share one helper that fills a parameter block,
 * calls DoPreformat and returns the layout words together with the other outputs, so a test varies
 * just the unit size, flash count, capacity, earlier format or parameter file. A result of 0 means
 * success and anything else failure.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lut/quartz_lut.h"
#include "tests/support/temp_folder.h"

extern "C" {
// The prototypes are written out by hand. With C linkage the linker matches by name alone, so a
// parameter list that differs from the definition would still link and pass the wrong arguments.
int32_t DllGetTiming(uint8_t, uint8_t, uint16_t, uint32_t, uint32_t, uint8_t*);
int32_t DoPreformat(uint8_t, uint16_t, const uint8_t*, const uint8_t*, uint32_t*, uint32_t, uint32_t,
                    uint32_t, uint32_t, uint32_t, uint32_t, const char*, uint32_t, uint16_t*, uint16_t,
                    uint32_t, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*);
int32_t DllGetIDBlock(uint8_t, const uint8_t*, const uint8_t*, uint16_t, uint8_t*);
}

namespace {

using Request = std::array<uint8_t, QUARTZ_LUT_REQUEST_SIZE>;

// The buffer is input and output at once: byte 0 carries the form, and a found record overwrites
// it, so a request cannot be used again after a successful call.
Request request(uint8_t form) {
    Request r{};
    r[0] = form;
    r[1] = 0x22;
    r[6] = 'B';
    return r;
}

struct TimingCase {
    uint8_t maker;
    uint32_t idLow;
    uint8_t form;
    bool found;
};

TEST(DllGetTiming, FindsEachPartOnlyUnderItsRequestForm) {
    // Maker, ID and form must agree together: the ID that maker 0xEC finds fails under maker 0x20,
    // and 0x589551D4, one higher, fails under the right maker.
    const TimingCase cases[] = {
        {0xEC, 0x589551D3, '9', true},  {0xEC, 0x589551D3, '7', false},
        {0x98, 0x763294D7, '9', false}, {0x98, 0x763294D7, '7', true},
        {0xAD, 0x002585D3, '9', true},  {0x20, 0x589551D3, '9', false},
        {0x20, 0x589551D3, '7', false}, {0xEC, 0x589551D4, '9', false},
    };
    for (const TimingCase& c : cases) {
        Request r = request(c.form);
        EXPECT_EQ(DllGetTiming(0x37, c.maker, 0x90, c.idLow, 0, r.data()) == 0, c.found)
            << std::hex << int(c.maker) << " " << c.idLow << " " << c.form;
    }
}

TEST(DllGetTiming, WritesTheRecordAtTheBufferStart) {
    Request r = request('9');
    // The last record byte checked below is 145 + 13 - 1 = 157, so byte 200 serves as a guard
    // behind the record.
    r[200] = 0x5A;
    ASSERT_EQ(DllGetTiming(0x37, 0xEC, 0x90, 0x589551D3, 0x04030201, r.data()), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data()), "QZ-S1G-D3519558");
    EXPECT_EQ(r[136], 0xEC);
    // Both ID words go out low byte first: 0x589551D3 gives D3 51 95 58 and 0x04030201 gives 01 02
    // 03 04. The name ends in the first four of these bytes as text.
    const uint8_t id[8] = {0xD3, 0x51, 0x95, 0x58, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(std::memcmp(r.data() + 137, id, 8), 0);
    const uint8_t timing[13] = {0x30, 0x30, 0x03, 0x06, 0x02, 0xA3, 0xA6, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x11};
    EXPECT_EQ(std::memcmp(r.data() + 145, timing, 13), 0);
    EXPECT_EQ(r[200], 0x5A) << "bytes past the record are the caller's";
}

TEST(DllGetTiming, LeavesTheBufferAloneWhenNothingIsFound) {
    Request r = request('9');
    const Request before = r;
    EXPECT_NE(DllGetTiming(0, 0x20, 0x90, 0x11223344, 0, r.data()), 0);
    EXPECT_EQ(r, before);
    EXPECT_NE(DllGetTiming(0, 0xEC, 0x90, 0x589551D3, 0, nullptr), 0);
}

TEST(DllGetTiming, ConcurrentCallersEachGetTheirOwnRecord) {
    std::vector<std::thread> threads;
    // One counter for each thread, so no two threads write the same element. The counters are read
    // only after the joins.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            const bool second = t % 2 == 1;
            for (int i = 0; i < 2000; ++i) {
                Request r = request(second ? '7' : '9');
                const int32_t result = second ? DllGetTiming(0, 0x98, 0x90, 0x763294D7, 0, r.data())
                                              : DllGetTiming(0, 0xEC, 0x90, 0x589551D3, 0, r.data());
                // Byte 155 is timing byte 10 (145 + 10) and differs between the two parts, as the
                // maker at 136 does, so a record mixed from two callers is noticed.
                const uint8_t word = second ? 0x34 : 0x00;
                if (result != 0 || r[155] != word || r[136] != (second ? 0x98 : 0xEC)) ++failures[t];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

struct Layout {
    std::array<uint16_t, QUARTZ_LUT_LAYOUT_WORDS> words{};
    uint16_t errCode = 0;
    // Starts at 7 rather than 0 so that a test can tell whether DoPreformat wrote to it.
    uint32_t alt = 7;
    int32_t result = 0;
};

// A one-chip flash of 8192 blocks per chip, as a factory-new emulated drive has; formatted: the
// blocks of its main area after an earlier preformat (blocks per chip enable), 8192 when new.
Layout preformat(uint16_t unitSectors, uint32_t flashCount, uint32_t capacityMB, uint16_t formatted = 8192,
                 const std::string& parameterFile = ".\\p.ini") {
    uint8_t rd[528] = {};
    uint8_t info[528] = {};
    uint8_t scratch[512] = {};
    rd[0] = 0xA5;
    // Two-byte numbers are stored low byte first: 256 becomes 00 01, and the 00 20 that follows is
    // 0x2000, or 8192 blocks.
    rd[4] = static_cast<uint8_t>(unitSectors);
    rd[5] = static_cast<uint8_t>(unitSectors >> 8);
    rd[6] = 0x00;
    rd[7] = 0x20;
    rd[21] = static_cast<uint8_t>(formatted);
    rd[22] = static_cast<uint8_t>(formatted >> 8);
    rd[35] = 1;
    Layout l;
    l.result = DoPreformat('E', 0x90, rd, info, &l.alt, 1, flashCount, 12, 0, 1, 0xEC, parameterFile.c_str(),
                           capacityMB, &l.errCode, 0x6104, 'C', l.words.data(), 0, 0, 0, 0, scratch);
    return l;
}

TEST(DoPreformat, WordZeroLeavesOutTheBlocksAboveTheTarget) {
    struct Case {
        uint32_t capacityMB;
        uint16_t word0, targetBlocks;
    } cases[] = {
        {500, 4204, 4000},   // 8192 blocks + 24 spares, less 4000 blocks + 12 spares
        {1, 8196, 8},        // 8 blocks and their 12 spares are kept
        {1024, 0, 8192},     // the whole flash
        {2000, 0, 16000},    // more than the flash: the whole flash
        {0, 0, 0},           // no target (a flash that fits no class): the whole flash
    };
    for (const auto& c : cases) {
        // A unit of 256 sectors of 512 bytes is 128 KB, so 1 MB is 8 blocks and 500 MB is 4000.
        const Layout l = preformat(256, 1, c.capacityMB);
        EXPECT_EQ(l.result, 0);
        // Words not listed here are zero, so the comparison also requires the rest of the layout
        // to stay zero.
        const std::array<uint16_t, 16> expected = {c.word0, 0, 1, c.targetBlocks, 'C'};
        EXPECT_EQ(l.words, expected) << c.capacityMB << " MB";
        EXPECT_EQ(l.errCode, 0);
        EXPECT_EQ(l.alt, 7u);
    }
}

// The program passes the capacity class but checks the formatted drive against the parameter
// file's "Preformat Target Capacity" when it names one; a drive formatted before to a smaller main
// area is counted from its flash's blocks, as the controller counts word 0.
TEST(DoPreformat, FormatsForTheParameterFilesCapacityAlsoOnADriveFormattedBefore) {
    txktest::TempFolder folder;
    struct Case {
        const char* configured;  // the key's value; nullptr: no key
        uint32_t classMB;
        uint16_t formatted;
        uint16_t word0, targetBlocks;
    } cases[] = {
        {"500", 958, 8192, 4204, 4000},  // the file's capacity, not the class
        {"500", 0, 4000, 4204, 4000},    // rebuilt: no class, the same capacity again
        {"200", 0, 4000, 6604, 1600},    // rebuilt smaller than before
        {"0x1F4", 958, 8192, 4204, 4000},
        {"0", 500, 8192, 4204, 4000},    // 0 names none: the class
        {nullptr, 500, 4000, 4204, 4000},
        {nullptr, 0, 4000, 0, 0},        // neither: the whole flash
    };
    for (const auto& c : cases) {
        const std::string file = folder.file("p.ini");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before DoPreformat reads it. Opening it again discards the previous row's text.
        std::ofstream(file) << "[Configuration]\r\nFlash=0\r\n"
                            << (c.configured ? std::string("Preformat Target Capacity=") + c.configured + "\r\n" : "");
        const Layout l = preformat(256, 1, c.classMB, c.formatted, file);
        EXPECT_EQ(l.result, 0);
        const std::array<uint16_t, 16> expected = {c.word0, 0, 1, c.targetBlocks, 'C'};
        EXPECT_EQ(l.words, expected) << (c.configured ? c.configured : "no key") << ", class " << c.classMB
                                     << " MB, formatted " << c.formatted;
    }
}

TEST(DoPreformat, LeavesTheLayoutZeroWithoutUnitOrWithABadFlashCount) {
    // Each call has one bad value: no unit size, no flash, or 17 flashes. The failure must show in
    // the result alone, with the error code still 0.
    for (const Layout& l : {preformat(0, 2, 4000), preformat(256, 0, 4000), preformat(256, 17, 4000)}) {
        EXPECT_NE(l.result, 0);
        EXPECT_EQ(l.words, (std::array<uint16_t, 16>{}));
        EXPECT_EQ(l.errCode, 0);
    }
}

TEST(DllGetIDBlock, BuildsAPageForAKnownPartOnly) {
    const uint8_t id[8] = {0xD3, 0x51, 0x95, 0x58, 0x9A, 0, 0, 0};
    const uint8_t info[3] = {1, 2, 3};
    uint8_t page[QUARTZ_LUT_ID_BLOCK_SIZE];
    // The page starts as 0x11 throughout, so the 0 and the 0xFF expected near its end must have
    // been written by the call.
    std::memset(page, 0x11, sizeof page);
    ASSERT_EQ(DllGetIDBlock(0xEC, id, info, 0x6104, page), 0);
    EXPECT_EQ(std::memcmp(page, "TxNanFId", 8), 0);
    EXPECT_EQ(page[8], 0xEC);
    EXPECT_EQ(std::memcmp(page + 9, id, 8), 0);
    EXPECT_EQ(std::memcmp(page + 17, info, 3), 0);
    EXPECT_EQ(page[20], 0x04);
    EXPECT_EQ(page[21], 0x61);
    EXPECT_EQ(page[496], 0);
    EXPECT_EQ(page[537], 0xFF);

    const uint8_t unknown[8] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_NE(DllGetIDBlock(0x20, unknown, info, 0x6104, page), 0);
    EXPECT_NE(DllGetIDBlock(0xEC, id, info, 0x6104, nullptr), 0);
}

}  // namespace
