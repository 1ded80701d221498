// The commands of the NAND flash test: each builds its command block and sends it by letter.
#include "device/command_send.h"
#include "device/nand_test.h"

namespace {

using namespace proto::nand;

// Used for the block, rewrite and read-ID commands; the others pass no timeout.
constexpr uint32_t kLongTimeoutSeconds = 40;

// Fills the three bytes the test commands share; the operation code in byte 2 tells them apart.
Cdb nandCdb(uint8_t length, uint8_t op) {
    return Cdb(length).set(0, proto::kOpVendor).set(1, proto::kSubNandTest).set(2, op);
}

// Writes the address into the caller's block and returns that same block for chaining. Block 1023
// (0x03FF) puts 0x03 into byte 5 and 0xFF into byte 6.
Cdb& blockAt(Cdb& cdb, uint8_t ce, uint8_t zone, uint16_t block) { return cdb.set(3, ce).set(4, zone).big16(5, block); }

}  // namespace

// Has a subcode of its own, so it does not use nandCdb. The detail buffer must hold
// kFlashDetailLength bytes.
int CNandTest::GetFlashDetail(uint8_t letter, uint8_t* detail) {
    Cdb cdb = Cdb(kCdb16).set(0, proto::kOpVendor).set(1, proto::kSubIdBlockPage);
    return SendToLetter(letter, cdb, kDataIn, kFlashDetailLength, detail);
}

int CNandTest::NT_Test_Mode(uint8_t letter, uint8_t op) {
    return SendToLetter(letter, nandCdb(kCdb16, op), kDataIn, 0, nullptr);
}

int CNandTest::NT_Test_WritePattern(uint8_t letter, uint8_t op, uint8_t ce, uint8_t zone, uint16_t block) {
    Cdb cdb = nandCdb(kCdb16, op);
    return SendToLetter(letter, blockAt(cdb, ce, zone, block), kDataIn, 0, nullptr);
}

int CNandTest::NT_Test_Block(uint8_t letter, uint8_t ce, uint8_t zone, uint16_t block, uint8_t flag) {
    Cdb cdb = nandCdb(kCdb12, kBlock);
    blockAt(cdb, ce, zone, block).set(9, flag);
    return SendToLetter(letter, cdb, kDataOut, 0, nullptr, kLongTimeoutSeconds);
}

int CNandTest::NT_Test_ReWrite(uint8_t letter, uint8_t ce, uint8_t oldCapacity, uint8_t newCapacity) {
    // The guard text takes bytes 4 to 6, and the capacities go into bytes 8 and 9.
    Cdb cdb = nandCdb(kCdb12, kReWrite).set(3, ce).text(4, kReWriteGuard, 3).set(8, oldCapacity).set(9, newCapacity);
    return SendToLetter(letter, cdb, kDataOut, 0, nullptr, kLongTimeoutSeconds);
}

int CNandTest::NT_Test_ReadID(uint8_t letter, uint8_t* reply) {
    return SendToLetter(letter, nandCdb(kCdb12, kReadId), kDataIn, kReadIdLength, reply, kLongTimeoutSeconds);
}

// Asks for kPagesPerRead pages whatever the test needs, so the reply buffer must always hold
// kReadReplyLength bytes.
int CNandTest::NT_Test_ReadPages(uint8_t letter, uint8_t ce, uint8_t zone, uint16_t block, uint8_t page,
                                 uint8_t* reply, uint8_t flag) {
    Cdb cdb = nandCdb(kCdb16, kReadPages);
    blockAt(cdb, ce, zone, block).set(7, page).set(8, kPagesPerRead).set(9, flag);
    return SendToLetter(letter, cdb, kDataIn, kReadReplyLength, reply);
}
