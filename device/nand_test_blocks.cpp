// The block tests: which blocks each family tests, and the write, read back and compare of one
// block.
#include <cstring>
#include <vector>

#include "device/nand_test.h"
#include "device/nand_test_dump.h"

namespace {

using namespace proto::nand;

// Each row holds, in order: operation code, family digit, number in the error limit's key, page
// divisor, fixed page count (0 for none), read flag and the kind of expected pages.
constexpr NandBlockTest kD2Test1{0x21, '2', 1, 1, 0, 0x00, NandExpected::kFixedD2First};
constexpr NandBlockTest kD2Test2{0x22, '2', 2, 1, 0, 0x00, NandExpected::kFixedD2Second};
constexpr NandBlockTest kD2Test3{0x23, '2', 3, 2, 0, 0x40, NandExpected::kCountingPairs};
constexpr NandBlockTest kD2Test4{0x24, '2', 4, 2, 0, 0x40, NandExpected::kWalkingZero};
constexpr NandBlockTest kD2Test5{0x25, '2', 5, 1, 0, 0x00, NandExpected::kAlternating};
constexpr NandBlockTest kD3Test1{0x31, '3', 1, 3, 0, 0x40, NandExpected::kCountingPairs};
constexpr NandBlockTest kD3Test2{0x32, '3', 2, 1, 0, 0x20, NandExpected::kFillFound};
constexpr NandBlockTest kD3Test3{0x33, '3', 1, 1, 0, 0x00, NandExpected::kFixedD3Third};
constexpr NandBlockTest kD3Test5{0x35, '3', 5, 3, 0, 0x40, NandExpected::kWalkingZero};
constexpr NandBlockTest kD3Test6{0x36, '3', 6, 1, 4, 0x40, NandExpected::kCountingBytes};
constexpr uint8_t kPartnerOp = 0x37;
constexpr uint8_t kPartnerFirstPage = 60;
constexpr uint16_t kPartnerDistance = 1270;

constexpr uint16_t kD2LowBlocks[] = {0, 1, 2};
constexpr uint16_t kD2HighBlocks[] = {1023, 1022, 1021};
constexpr uint16_t kD3Blocks[] = {0, 1};

constexpr const char* kReadFailText = " Read Page Fail ";
constexpr const char* kWriteFailText =
    "  Write Fail, Error CE = %i, Error Die = %i, Error Zone = %i, Error Block = %i ";

// The answer goes to the constructor of NandBuffers. MLCTestD2_5 passes false directly, which is
// what this gives for its alternating pages.
bool generated(NandExpected kind) {
    return kind == NandExpected::kCountingPairs || kind == NandExpected::kWalkingZero ||
           kind == NandExpected::kCountingBytes;
}

// A fixed count wins over the divisor. D2 blocks of 128 pages with divisor 2 and D3 blocks of 192
// pages with divisor 3 both give 64; the last D3 test reads 4 whatever the block size.
uint32_t pagesRead(const NandBlockTest& test, uint8_t pagesPerBlock) {
    return test.fixedPages ? test.fixedPages : pagesPerBlock / test.pageDivisor;
}

// Page k of a page-read reply into the read buffer: the raw page, or for the fill-byte test the
// data bytes and the last four spare bytes.
void storeReplyPage(const uint8_t* record, uint32_t page, bool fillRecords, uint8_t* read) {
    // The shortened records follow each other at their own length, not at the stride of raw pages.
    if (fillRecords) {
        uint8_t* to = read + page * kNandFillRecordLength;
        std::memcpy(to, record, kNandPageData);
        std::memcpy(to + kNandPageData, record + kNandRawPageLength - 4, 4);
    } else {
        std::memcpy(read + page * kNandRawPageLength, record, kNandRawPageLength);
    }
}

}  // namespace

// Fills the read buffer from the block and then builds the matching expected pages, leaving both
// ready for CompareBlock. Reads advance by kPagesPerRead and stop at the page count or at the end
// of the buffer, whichever comes first.
int CNandTest::ReadBlockPages(uint8_t letter, const NandBlockTest& test, const NandBlockAddress& at,
                              NandBuffers& buffers, const char* readFailText) {
    std::vector<uint8_t> reply(kReadReplyLength);
    const uint32_t pages = pagesRead(test, PagesPerBlock);
    for (uint32_t p = 0; p < pages && p < kNandBufferPages; p += kPagesPerRead) {
        // Clearing the reply keeps pages of the previous read from passing as pages of this one if
        // less data arrives.
        std::fill(reply.begin(), reply.end(), 0);
        const auto page = static_cast<uint8_t>(p);
        if (NT_Test_ReadPages(letter, at.ce, at.zone, at.block, page, reply.data(), test.readFlag) != 0)
            return Fail("%s", readFailText);
        // Only the end of the buffer limits this loop, so a last read that reaches past the page
        // count stores its surplus pages too.
        for (uint32_t k = 0; k < kPagesPerRead && p + k < kNandBufferPages; ++k)
            storeReplyPage(reply.data() + k * kReadRecordLength, p + k, test.expected == NandExpected::kFillFound,
                           buffers.read.get());
    }
    BuildNandExpectedPages(test.expected, pages, PagesPerBlock, buffers);
    return 0;
}

// Identical buffers pass without counting. Otherwise differences are tolerated up to ErrorBitLimit
// per frame. The compare does not know how many pages the test read, so leftovers from an earlier
// block in the unread part would count as errors.
int CNandTest::CompareBlock(const NandBuffers& buffers, uint8_t ce, uint16_t block) {
    if (std::memcmp(buffers.read.get(), buffers.expected.get(), kNandBufferLength) == 0) return 0;
    if (CountPageErrorBits(buffers.read.get(), buffers.expected.get()) == 0) return 0;
    Note(" Error CE = %i, Error Block = %i ", ce, block);
    return Fail(" Too Much Error Bit ");
}

// Expects a block the caller has just erased. A block that fails its read or compare is left
// written; only a pass reaches the erase at the end. If that erase fails, the result is 1 without
// a message of its own.
int CNandTest::TestOneBlock(uint8_t letter, const NandBlockTest& test, const NandBlockAddress& at,
                            NandBuffers& buffers, bool eraseAfterUse, const char* readFailText) {
    if (NT_Test_WritePattern(letter, test.op, at.ce, at.zone, at.block) != 0)
        return Fail(kWriteFailText, at.ce, at.die, at.zone, at.block);
    if (ReadBlockPages(letter, test, at, buffers, readFailText) != 0) return 1;
    if (CompareBlock(buffers, at.ce, at.block) != 0) return 1;
    // The buffers stay filled on this way out, because TestPartnerBlock still needs the expected
    // pages.
    if (!eraseAfterUse) return 0;
    buffers.clear();
    return NT_Test_Block(letter, at.ce, at.zone, at.block, kBlockEraseAfterUse) != 0 ? 1 : 0;
}

// Blocks 0-2 of each die's first zone, then blocks 1023-1021 of its last zone: in each range
// the first block whose erase succeeds is tested.
int CNandTest::TestD2Ranges(uint8_t letter, const NandBlockTest& test) {
    LoadErrorBitLimit(test.family, test.key);
    NandBuffers buffers(generated(test.expected));
    if (!buffers.ready()) return Fail("Cannot allocate page memory!");
    // handled stays false when the geometry has no chip enable or no die, so a run that visited
    // nothing fails instead of passing.
    bool handled = false, lowSkipped = false, highSkipped = false;
    for (uint8_t ce = 0; ce < CeCount; ++ce) {
        for (uint8_t die = 0; die < DiesPerCe; ++die) {
            handled = true;
            for (bool low : {true, false}) {
                // Zones are numbered through all dies of a chip enable: with 2 zones per die, die
                // 1 has zone 2 as its first and zone 3 as its last.
                const int zone = low ? die * ZonesPerDie : (die + 1) * ZonesPerDie - 1;
                NandBlockAddress at{ce, die, static_cast<uint8_t>(zone), 0};
                const char* readFail = low && test.op == kD2Test1.op ? "Read Page Fail " : kReadFailText;
                bool tested = false;
                for (uint16_t block : low ? kD2LowBlocks : kD2HighBlocks) {
                    at.block = block;
                    // A failed erase only moves on to the next candidate. Once a block is erased,
                    // a failure to write, read or compare it ends the whole test.
                    if (NT_Test_Block(letter, ce, at.zone, block, kBlockEraseBeforeUse) != 0) continue;
                    if (TestOneBlock(letter, test, at, buffers, true, readFail) != 0) return 1;
                    tested = true;
                    break;
                }
                (low ? lowSkipped : highSkipped) = !tested;
            }
        }
    }
    if (!handled || lowSkipped || highSkipped) return Fail(" Earse Fail !! ");
    return 0;
}

// A pair whose two blocks the controller writes with one operation: both read back the same pages.
int CNandTest::TestD2Pair(uint8_t letter, const NandBlockAddress& at, uint16_t partner, uint8_t readFlag,
                          NandBuffers& buffers) {
    // Works on a copy of the row because the read flag depends on the range: 0x80 for the low
    // pairs, 0x00 for the high ones.
    NandBlockTest test = kD2Test5;
    test.readFlag = readFlag;
    if (NT_Test_WritePattern(letter, test.op, at.ce, at.zone, at.block) != 0)
        return Fail(kWriteFailText, at.ce, at.die, at.zone, at.block);
    if (ReadBlockPages(letter, test, at, buffers, kReadFailText) != 0) return 1;
    if (CompareBlock(buffers, at.ce, at.block) != 0) return 1;
    // Wiped so that pages of the first block cannot stand in for those of its partner. The
    // expected pages are built again by the second ReadBlockPages.
    std::memset(buffers.read.get(), 0, kNandBufferLength);
    NT_Test_Block(letter, at.ce, at.zone, at.block, kBlockEraseAfterUse);
    const NandBlockAddress second{at.ce, at.die, at.zone, partner};
    if (ReadBlockPages(letter, test, second, buffers, kReadFailText) != 0) return 1;
    if (CompareBlock(buffers, at.ce, partner) != 0) return 1;
    buffers.clear();
    return NT_Test_Block(letter, at.ce, at.zone, partner, kBlockEraseAfterUse) != 0 ? 1 : 0;
}

// Pairs 0/2, 2/4, 4/6 of each die's first zone, then 1023/1021, 1021/1019, 1019/1017 of its
// last zone: the first pair whose blocks both erase is tested.
int CNandTest::MLCTestD2_5(uint8_t letter) {
    LoadErrorBitLimit(kD2Test5.family, kD2Test5.key);
    NandBuffers buffers(false);
    if (!buffers.ready()) return Fail("Cannot allocate page memory!");
    bool handled = false, lowSkipped = false, highSkipped = false;
    for (uint8_t ce = 0; ce < CeCount; ++ce) {
        for (uint8_t die = 0; die < DiesPerCe; ++die) {
            handled = true;
            for (bool low : {true, false}) {
                const int zone = low ? die * ZonesPerDie : (die + 1) * ZonesPerDie - 1;
                NandBlockAddress at{ce, die, static_cast<uint8_t>(zone), 0};
                bool tested = false;
                for (int k = 0; k < 3 && !tested; ++k) {
                    at.block = static_cast<uint16_t>(low ? 2 * k : 1023 - 2 * k);
                    const auto partner = static_cast<uint16_t>(low ? at.block + 2 : at.block - 2);
                    // Neighbouring pairs share a block, so one bad block can rule out two of them:
                    // if block 2 does not erase, 0/2 and 2/4 are both passed over and 4/6 is left.
                    if (NT_Test_Block(letter, ce, at.zone, at.block, kBlockEraseAfterUse) != 0 ||
                        NT_Test_Block(letter, ce, at.zone, partner, kBlockEraseAfterUse) != 0)
                        continue;
                    if (TestD2Pair(letter, at, partner, low ? 0x80 : 0x00, buffers) != 0) return 1;
                    tested = true;
                }
                (low ? lowSkipped : highSkipped) = !tested;
            }
        }
    }
    if (!handled || lowSkipped || highSkipped) return Fail(" Earse Fail !! ");
    return 0;
}

// Blocks 0 and 1 of each die's first zone.
int CNandTest::TestD3Blocks(uint8_t letter, const NandBlockTest& test) {
    // Stricter than the D2 ranges: both blocks are tested on each die, and a block that does not
    // erase fails the test instead of being replaced by another.
    LoadErrorBitLimit(test.family, test.key);
    NandBuffers buffers(generated(test.expected));
    if (!buffers.ready()) return Fail("Cannot allocate page memory!");
    // The last test keeps its first block written after the compare; TestPartnerBlock erases it
    // together with the partner.
    const bool withPartner = test.op == kD3Test6.op;
    for (uint8_t ce = 0; ce < CeCount; ++ce) {
        for (uint8_t die = 0; die < DiesPerCe; ++die) {
            for (uint16_t block : kD3Blocks) {
                const NandBlockAddress at{ce, die, static_cast<uint8_t>(die * ZonesPerDie), block};
                if (NT_Test_Block(letter, ce, at.zone, block, kBlockEraseBeforeUse) != 0)
                    return Fail(" Erase Block Error !!! CE = %i, Error Block = %i ", ce, block);
                if (TestOneBlock(letter, test, at, buffers, !withPartner, kReadFailText) != 0) return 1;
                if (withPartner && TestPartnerBlock(letter, at, buffers) != 0) return 1;
            }
        }
    }
    return 0;
}

// The second phase of the last D3 test: the first usable partner block, 1270 blocks or more
// behind, takes the second pattern, whose last four pages must repeat the first block's four.
// Without a partner the first block is left as it is.
int CNandTest::TestPartnerBlock(uint8_t letter, const NandBlockAddress& at, NandBuffers& buffers) {
    // The expected buffer is deliberately not wiped: it still holds the first block's four pages,
    // against which the partner is compared.
    std::memset(buffers.read.get(), 0, kNandBufferLength);
    std::memset(buffers.work.get(), 0, kNandBufferLength);
    LoadErrorBitLimit(kD3Test6.family, kD3Test6.key);
    // Steps of 2 keep the partner's parity: block 0 tries 1270, 1272 and so on, block 1 tries
    // 1271, 1273. The 32-bit counter cannot wrap before the check against 0xFFFF, the largest
    // block number the commands can carry. A zone of 1024 blocks offers no candidate, and the loop
    // body never runs.
    for (uint32_t c = at.block + kPartnerDistance; c < BlocksPerZone && c <= 0xFFFF; c += 2) {
        const auto partner = static_cast<uint16_t>(c);
        if (NT_Test_Block(letter, at.ce, at.zone, partner, kBlockEraseBeforeUse) != 0) continue;
        if (NT_Test_WritePattern(letter, kPartnerOp, at.ce, at.zone, partner) != 0)
            return Fail(kWriteFailText, at.ce, at.die, at.zone, partner);
        std::vector<uint8_t> reply(kReadReplyLength);
        if (NT_Test_ReadPages(letter, at.ce, at.zone, partner, kPartnerFirstPage, reply.data(), kD3Test6.readFlag) != 0)
            return Fail("%s", kReadFailText);
        // Pages from 60 on are stored from the start of the buffer, so that they line up with the
        // expected pages of the first block.
        for (uint32_t k = 0; k < kPagesPerRead; ++k)
            storeReplyPage(reply.data() + k * kReadRecordLength, k, false, buffers.read.get());
        // Any difference writes the dump, even one that then stays within the limit. The dump has
        // to come before the buffers are cleared.
        if (std::memcmp(buffers.read.get(), buffers.expected.get(), kNandBufferLength) != 0) {
            WriteNandDumpFiles(letter, buffers);
            if (CountPageErrorBits(buffers.read.get(), buffers.expected.get()) != 0) {
                Note(" Error CE = %i, Error Block = %i ", at.ce, at.block);
                return Fail(" Too Much Error Bit ");
            }
        }
        buffers.clear();
        // This also makes up for the erase that TestOneBlock left out for the first block.
        for (uint16_t block : {at.block, partner})
            if (NT_Test_Block(letter, at.ce, at.zone, block, kBlockEraseAfterUse) != 0)
                return Fail(" Erase Block Error ||| CE = %i, Error Block = %i ", at.ce, block);
        return 0;
    }
    return 0;
}

// These wrappers share one signature, so the step tables of RunBlockTests can point at them; what
// sets the tests apart is in the rows at the top.
int CNandTest::MLCTestD2_1(uint8_t letter) { return TestD2Ranges(letter, kD2Test1); }
int CNandTest::MLCTestD2_2(uint8_t letter) { return TestD2Ranges(letter, kD2Test2); }
int CNandTest::MLCTestD2_3(uint8_t letter) { return TestD2Ranges(letter, kD2Test3); }
int CNandTest::MLCTestD2_4(uint8_t letter) { return TestD2Ranges(letter, kD2Test4); }
int CNandTest::MLCTestD3_1(uint8_t letter) { return TestD3Blocks(letter, kD3Test1); }
int CNandTest::MLCTestD3_2(uint8_t letter) { return TestD3Blocks(letter, kD3Test2); }
int CNandTest::MLCTestD3_3(uint8_t letter) { return TestD3Blocks(letter, kD3Test3); }
int CNandTest::MLCTestD3_5(uint8_t letter) { return TestD3Blocks(letter, kD3Test5); }
int CNandTest::MLCTestD3_6(uint8_t letter) { return TestD3Blocks(letter, kD3Test6); }
