/*
 * Runs CNandTest against an emulated drive and checks its result codes, its debug lines and the
 * vendor commands left in the drive's log. SetUp prepares the drive and an empty parameter
 * section; a test then changes the flash model, the parameters or the planted bit errors, calls
 * run and looks at what was sent. Such changes have to follow SetUp, which writes the parameter
 * file anew. Tables whose cases must not affect one another call TearDown and SetUp between them
 * to start over. The helper functions and the pair test are called directly, without the full run.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/globals.h"
#include "device/nand_test.h"
#include "device/nand_test_dump.h"
#include "device/protocol.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/debug.h"
#include "tests/support/drives_in_working_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace proto::nand;

// One emulated drive whose flash is a 2-bit-cell part of maker 0x98, in a working folder of
// its own (the dump files land there), with the debug lines collected.
class NandTestOnDrive : public txktest::DrivesInWorkingFolder {
public:
    void SetUp() override {
        DrivesInWorkingFolder::SetUp();
        ParameterData.Reset();
        // The path is set after Reset so that it survives it, and it points into the test's own
        // folder, where parameters() writes the file that the run reads.
        ParameterData.ParameterFilePath = (dir_ / "p.ini").string();
        parameters("");
        nand([](emu::NandModel&) {});
        // The maker byte decides whether the flash is tested at all: with 0xEC in its place the
        // run returns 0 after a single command, so without this line the other tests would have
        // nothing to observe.
        drive().adjust([](emu::DriveState& s) { s.flashId[0] = 0x98; });
        plat::setDebugEnabled(true);
        // The sink holds a pointer to this fixture. TearDown therefore replaces it with an empty
        // one, or a later debug line would be appended to a destroyed vector.
        plat::installDebugSink([this](const std::string& line) { lines_.push_back(line); });
        for (char c = 'A'; c <= 'Z'; ++c)
            if (plat::storage::backend().presentLetters() & plat::storage::letterBit(c)) {
                letter_ = static_cast<uint8_t>(c);
                break;
            }
    }
    void TearDown() override {
        plat::installDebugSink({});
        plat::setDebugEnabled(false);
        DrivesInWorkingFolder::TearDown();
    }
    void nand(const std::function<void(emu::NandModel&)>& change) {
        drive().adjust([&](emu::DriveState& s) { change(s.nand); });
    }
    void parameters(const std::string& nandSection) {
        // The temporary stream truncates the file and closes it at the end of the statement, so a
        // second call replaces the earlier parameters and the text is on disk before the run
        // starts.
        std::ofstream(dir_ / "p.ini") << "[NAND Test]\n" << nandSection;
    }
    // Turns the flash into a 3-bit-cell part with 0xC0 = 192 pages per block. Byte 64 alone is not
    // enough: a drive with just that byte changed counts as neither family and is passed untested.
    // With 18 row bits, 8 go to the page number (192 needs 8), which leaves 10 bits or 1024
    // blocks.
    void asD3(uint8_t rowBits = 18) {
        nand([rowBits](emu::NandModel& n) {
            n.detail[64] = 8;
            n.detail[81] = rowBits;
            n.detail[82] = 0xC0;
        });
    }
    // Bits flipped in frame 0 of a page (data bytes first, then the frame's spare slice).
    void plantBits(uint8_t op, uint16_t page, int bits) {
        // One bit is flipped per byte, so the number of entries equals the number of wrong bits.
        // Seven bits land in bytes 0 to 3 and 8196 to 8198; the errors belong to one operation and
        // page, so other tests of the same run stay unaffected.
        nand([&](emu::NandModel& n) {
            for (int i = 0; i < bits; ++i)
                n.bitErrors.push_back({op, page, static_cast<uint32_t>(i < 4 ? i : 8192 + i), 0x01});
        });
    }
    // Picks the flash test commands of one operation, in the order they were sent. The log reaches
    // back to the last clearLog or to the start of the drive, so a test that runs twice on one
    // drive sees both runs.
    std::vector<emu::LogEntry> nandCommands(uint8_t op) {
        std::vector<emu::LogEntry> out;
        for (const auto& e : drive().log())
            if (e.cdb[0] == proto::kOpVendor && e.cdb[1] == proto::kSubNandTest && e.cdb[2] == op) out.push_back(e);
        return out;
    }
    // Compares whole lines, so the expected texts must repeat the program's output exactly, with
    // its spelling and its leading and trailing blanks. The collected lines are kept across a
    // TearDown and SetUp pair inside a test.
    bool said(const std::string& text) const {
        for (const auto& line : lines_)
            if (line == text) return true;
        return false;
    }
    // This also holds for a drive that was never put in test mode; a test that must prove the mode
    // was left has to look for the leave command as well.
    bool testModeLeft() { return !drive().state().nand.testMode; }
    int run() { return test_.DoMLCTest(letter_); }

    std::vector<std::string> lines_;
    uint8_t letter_ = 0;
    CNandTest test_;
};

TEST_F(NandTestOnDrive, A2BitCellFlashPassesAndLeavesTestMode) {
    EXPECT_EQ(run(), 0) << test_.Message;
    EXPECT_TRUE(testModeLeft());
    EXPECT_EQ(test_.PagesPerBlock, 0x80);
    EXPECT_EQ(test_.CeCount, 1);
    // The operations of the four tests go out twice, once for a low and once for a high block. A
    // block has 128 pages, so reading it four pages at a time takes 32 commands and its first half
    // 16; both blocks together need 2 x 96 = 192.
    for (uint8_t op : {0x21, 0x22, 0x23, 0x24}) EXPECT_EQ(nandCommands(op).size(), 2u) << int(op);
    // Tests 1 and 2 read the whole block, 3 and 4 its first half, four pages at a time.
    EXPECT_EQ(nandCommands(kReadPages).size(), 2u * (32 + 32 + 16 + 16));
}

TEST_F(NandTestOnDrive, A3BitCellFlashPassesAndLeavesItsLastBlocksUnerased) {
    asD3();
    EXPECT_EQ(run(), 0) << test_.Message;
    EXPECT_TRUE(testModeLeft());
    for (uint8_t op : {0x31, 0x32, 0x33, 0x35, 0x36}) EXPECT_EQ(nandCommands(op).size(), 2u) << int(op);
    EXPECT_TRUE(nandCommands(0x37).empty());  // 1024 blocks per zone: no partner block
    auto erases = nandCommands(kBlock);
    // Calling back() on an empty vector is undefined, so the count is asserted before the last
    // erase is examined. That last erase being the one before use shows that no erase follows the
    // final test.
    ASSERT_GE(erases.size(), 2u);
    EXPECT_EQ(erases.back().cdb[9], kBlockEraseBeforeUse);
}

TEST_F(NandTestOnDrive, WhatIsNotTestedPassesAtOnce) {
    struct Case {
        const char* what;
        std::function<void(NandTestOnDrive&)> arrange;
        // The expected number of commands tells where the run stops: one for a foreign maker, two
        // when the maker matches but the detail bytes fit neither family.
        size_t commands;
    } cases[] = {
        {"another maker", [](NandTestOnDrive& t) { t.drive().adjust([](emu::DriveState& s) { s.flashId[0] = 0xEC; }); }, 1},
        {"neither family", [](NandTestOnDrive& t) { t.nand([](emu::NandModel& n) { n.detail[64] = 8; }); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.arrange(*this);
        // Commands sent while the case was being prepared must not be counted, because the check
        // below compares the size of the whole log.
        drive().clearLog();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(drive().log().size(), c.commands);
    }
}

// Either 'B' in byte 0 or 'P' in byte 2 is enough for the block to be accepted; with both missing
// the run returns 2. Both bytes are written for every case, so the three runs can share one drive.
TEST_F(NandTestOnDrive, TheDetailBlockNeedsOneOfItsMarks) {
    struct Case {
        uint8_t byte0, byte2;
        int result;
    } cases[] = {{'B', 0, 0}, {0, 'P', 0}, {0, 0, 2}};
    for (const auto& c : cases) {
        nand([&](emu::NandModel& n) {
            n.detail[0] = c.byte0;
            n.detail[2] = c.byte2;
        });
        EXPECT_EQ(run(), c.result) << int(c.byte0) << " " << int(c.byte2);
    }
}

// These geometries would leave no die to loop over, and an empty loop would look like a pass. A
// die shift of 8, for example, means 1 << 8 = 256 dies, which becomes 0 in eight bits.
TEST_F(NandTestOnDrive, AGeometryWithoutDiesFailsInsteadOfPassingUntested) {
    struct Case {
        const char* what;
        std::function<void(emu::NandModel&)> change;
    } cases[] = {
        {"no chip enables", [](emu::NandModel& n) { n.detail[496] = 0; }},
        {"extra blocks without their switch", [](emu::NandModel& n) { n.detail[88] = 5; }},
        {"the extra-block switch without extra blocks", [](emu::NandModel& n) { n.detail[85] = 1; }},
        {"dies per chip enable beyond eight bits", [](emu::NandModel& n) { n.detail[83] = 8; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        nand(c.change);
        EXPECT_EQ(run(), 2);
        EXPECT_TRUE(testModeLeft());
        // Counting the leave command proves that the mode was really left on the failing path, and
        // the absence of operation 0x21 proves that no block was tested first.
        EXPECT_EQ(nandCommands(kLeaveTestMode).size(), 1u);
        EXPECT_TRUE(nandCommands(0x21).empty());
    }
}

// The limit itself still passes and one bit more fails: 6 and 7 bits without a key, 2 and 3 bits
// when the key sets the limit to 2. The bits are planted in operation 0x22, so the second test is
// the one that reports them.
TEST_F(NandTestOnDrive, AFrameMayDifferInExactlyTheLimit) {
    struct Case {
        const char* keys;
        int bits;
        int result;
    } cases[] = {
        {"", 6, 0},
        {"", 7, 1},
        {"Max Error Bits for D2 flash MLC Test 2=2\n", 2, 0},
        {"Max Error Bits for D2 flash MLC Test 2=2\n", 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keys << c.bits << " bits");
        TearDown();
        SetUp();
        parameters(c.keys);
        plantBits(0x22, 5, c.bits);
        EXPECT_EQ(run(), c.result);
        EXPECT_TRUE(testModeLeft());
        if (c.result) {
            EXPECT_TRUE(said(" Erroe Page = 5 "));
            EXPECT_TRUE(said(" Total ErrorBit = " + std::to_string(c.bits) + " "));
            EXPECT_TRUE(said(" MLC Test2 Fail "));
        }
    }
}

// The two limits are set apart to tell which one applies: a single wrong bit exceeds the 0 of Test
// 1 but would pass under the 9 of Test 3. The run fails, so the third test works with the first
// limit.
TEST_F(NandTestOnDrive, TheThirdD3TestUsesTheLimitOfTheFirst) {
    asD3();
    parameters("Max Error Bits for D3 flash MLC Test 1=0\nMax Error Bits for D3 flash MLC Test 3=9\n");
    plantBits(0x33, 7, 1);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(said(" MLC Test3 Fail "));
    EXPECT_TRUE(testModeLeft());
}

TEST_F(NandTestOnDrive, ThePartnerBlockDumpsPerDriveLetter) {
    asD3(19);  // 1024 blocks per zone and 300 extra: partners from block 1270 on
    nand([](emu::NandModel& n) {
        n.detail[85] = 1;
        // The number of extra blocks is stored high byte first: 300 is 1 and 44. Together with the
        // 1024 regular blocks this gives the 1324 blocks per zone checked below.
        n.detail[87] = 300 >> 8;
        n.detail[88] = 300 & 0xFF;
    });
    plantBits(0x37, 61, 3);
    EXPECT_EQ(run(), 0) << test_.Message;
    EXPECT_EQ(test_.BlocksPerZone, 1324u);
    auto partners = nandCommands(0x37);
    ASSERT_EQ(partners.size(), 2u);
    EXPECT_EQ((partners[0].cdb[5] << 8) | partners[0].cdb[6], 1270);
    EXPECT_EQ((partners[1].cdb[5] << 8) | partners[1].cdb[6], 1271);
    for (const char* kind : {"Src", "Des", "Destmp"}) {
        std::string name = NandDumpFileName(kind, letter_);
        EXPECT_NE(name.find(static_cast<char>(letter_)), std::string::npos);
        // The existence check is an ASSERT because file_size throws for a missing file. The letter
        // in the name keeps drives from overwriting one another's dumps.
        ASSERT_TRUE(fs::exists(name)) << name;
        EXPECT_EQ(fs::file_size(name), 1645056u);
    }
    EXPECT_FALSE(fs::exists("1f_Decode_Src.bin"));
}

// A failed erase moves the test on to the next candidate, and the run fails once the three
// candidates on one side are used up. The passing case stands first because the debug lines are
// kept between cases and the erase message must still be absent for it.
TEST_F(NandTestOnDrive, EraseFailuresOfTheCandidateBlocks) {
    struct Case {
        const char* what;
        std::vector<uint16_t> bad;
        int result;
    } cases[] = {
        {"one bad low block: the next one is tested", {0}, 0},
        {"all low blocks bad", {0, 1, 2}, 1},
        {"all high blocks bad", {1023, 1022, 1021}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        nand([&](emu::NandModel& n) {
            for (uint16_t b : c.bad) n.badBlocks.insert(emu::NandModel::blockKey(0, 0, b));
        });
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(said(" Earse Fail !! "), c.result != 0);
        EXPECT_TRUE(testModeLeft());
    }
}

TEST_F(NandTestOnDrive, AReadProtectedFlashFailsAndLeavesTestMode) {
    nand([](emu::NandModel& n) { n.readProtected = true; });
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(said(" Flash Read Protect "));
    EXPECT_TRUE(testModeLeft());
}

TEST_F(NandTestOnDrive, TheCapacityRewrite) {
    const std::string rewrite =
        "Re-Write ROM Code Enable=1\nOriginal Capacity per CE=2048\nNew Capacity per CE=4096\n"
        "New Die no per CE =1\nCE no of device=1\n";
    struct Case {
        const char* flashType;
        int result;
        const char* text;
    } cases[] = {
        {"Flash Type=1\n", 0, nullptr},
        {"Flash Type=255\n", 1, " Flsah Type Error !!!! "},
        {"Flash Type=2\n", 1, " Flsah Type Error !!!! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flashType);
        TearDown();
        SetUp();
        // The shared keys end in a line break, so the flash type of the case becomes a line of its
        // own.
        parameters(rewrite + c.flashType);
        EXPECT_EQ(run(), c.result) << test_.Message;
        if (c.text) {
            EXPECT_TRUE(said(c.text));
        }
        EXPECT_TRUE(testModeLeft());
    }
    EXPECT_EQ(drive().state().nand.ids.size(), 1u);
}

TEST(NandTestHelpers, BitCountsAndGeometry) {
    EXPECT_EQ(CNandTest::Log2Ceil(0), 0u);
    EXPECT_EQ(CNandTest::Log2Ceil(128), 7u);
    EXPECT_EQ(CNandTest::Log2Ceil(192), 8u);
    const uint8_t a[3] = {0xFF, 0x00, 0x0F}, b[3] = {0xFE, 0x00, 0xF0};
    // The count comes from the differing bits of each byte pair: 0xFF and 0xFE differ in 1, the
    // zeros in 0, and 0x0F and 0xF0 in 8, which makes 9.
    EXPECT_EQ(CNandTest::CountErrorBits(a, b, 3), 9u);
    EXPECT_EQ(CNandTest::CountErrorBits(a, a, 3), 0u);

    // The row bits are split into page, die and block bits. For 20 row bits, 7 address the 128
    // pages and 1 the two dies; the 12 left give 4096 blocks, or 4 zones of 1024. With the
    // extra-block switch one more bit is set aside: 19 - 8 - 1 = 10 bits give 1024 blocks, and 300
    // extra make 1324.
    struct Case {
        uint8_t rowBits, pages, dieShift, extraSwitch;
        uint16_t extra;
        int result;
        uint8_t dies, zones;
        uint32_t blocksPerZone;
    } cases[] = {
        {17, 0x80, 0, 0, 0, 0, 1, 1, 1024},
        {20, 0x80, 1, 0, 0, 0, 2, 4, 1024},
        {16, 0x80, 0, 0, 0, 0, 1, 1, 512},
        {19, 0xC0, 0, 1, 300, 0, 1, 1, 1324},
        {17, 0x80, 0, 0, 12, -1, 1, 1, 1024},
    };
    for (const auto& c : cases) {
        uint8_t detail[kFlashDetailLength] = {};
        detail[81] = c.rowBits, detail[82] = c.pages, detail[83] = c.dieShift, detail[85] = c.extraSwitch;
        detail[87] = static_cast<uint8_t>(c.extra >> 8), detail[88] = static_cast<uint8_t>(c.extra);
        detail[496] = 2;
        CNandTest t;
        EXPECT_EQ(t.DecodeFlashDetail(detail), c.result) << int(c.rowBits);
        EXPECT_EQ(t.DiesPerCe, c.dies);
        EXPECT_EQ(t.ZonesPerDie, c.zones);
        EXPECT_EQ(t.BlocksPerZone, c.blocksPerZone);
        // A refused geometry leaves the chip enable count at 0 although the other three fields are
        // filled in, so a caller that ignores the result finds no chip to work on.
        EXPECT_EQ(t.CeCount, c.result == 0 ? 2 : 0);
    }
}

}  // namespace

namespace {

// The pair test, which no run of the flash test reaches, on the geometry of the drive's flash.
class PairTest : public NandTestOnDrive {
public:
    // Does by hand what the full run does before its tests: the geometry has to be decoded and
    // test mode entered before the pair test can address blocks.
    int runPairs() {
        uint8_t detail[kFlashDetailLength] = {};
        EXPECT_EQ(test_.GetFlashDetail(letter_, detail), 0);
        test_.DecodeFlashDetail(detail);
        EXPECT_EQ(test_.NT_Test_Mode(letter_, kEnterTestMode), 0);
        return test_.MLCTestD2_5(letter_);
    }
    std::vector<uint16_t> pairBlocks() {
        std::vector<uint16_t> blocks;
        for (const auto& e : nandCommands(0x25)) blocks.push_back(static_cast<uint16_t>(e.cdb[5] << 8 | e.cdb[6]));
        return blocks;
    }
};

TEST_F(PairTest, BothBlocksOfTheFirstUsablePairReadBackThePattern) {
    EXPECT_EQ(runPairs(), 0) << test_.Message;
    EXPECT_EQ(pairBlocks(), (std::vector<uint16_t>{0, 1023}));
    // At four pages a command, 32 reads cover a block of 128 pages, so the 128 reads amount to
    // four passes over a whole block.
    EXPECT_EQ(nandCommands(kReadPages).size(), 2u * 2u * 32u);
}

// Block 2 belongs to the pair that starts at block 0, so its failure rules that pair out and the
// next one starts at 4. The high block stays 1023.
TEST_F(PairTest, APairWithABadBlockIsPassedOver) {
    nand([](emu::NandModel& n) { n.badBlocks.insert(emu::NandModel::blockKey(0, 0, 2)); });
    EXPECT_EQ(runPairs(), 0) << test_.Message;
    EXPECT_EQ(pairBlocks(), (std::vector<uint16_t>{4, 1023}));
}

TEST_F(PairTest, TooManyBitsFailThePair) {
    // Seven bits are one more than the limit of 6 that applies without a parameter key.
    plantBits(0x25, 3, 7);
    EXPECT_EQ(runPairs(), 1);
    EXPECT_TRUE(said(" Error CE = 0, Error Block = 0 "));
}

}  // namespace
