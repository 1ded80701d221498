/*
 * Checks reads and writes in the standard form, addressed by LUN, and in the vendor form,
 * addressed by flash sector. Most tests write in one form and read in the other to show where a
 * LUN's sectors lie in the flash. Standard commands may carry markers, which let them reach past
 * the end of their LUN and write to a CD-ROM one. The rest covers write protection, tags, buffer
 * sizes and direction.
 */
#include <numeric>

#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

using TransferCommands = DriveTest;

// Byte i is seed + i modulo 256: with seed 7 the bytes run from 7 to 255, and byte 249 starts
// again at 0.
Bytes pattern(size_t bytes, uint8_t seed) {
    Bytes b(bytes);
    std::iota(b.begin(), b.end(), seed);
    return b;
}

TEST_F(TransferCommands, BothFormsReachTheSameFlash) {
    Bytes data = pattern(65536, 7);
    ASSERT_EQ(out(transferCdb(true, 1000, 128), data).status, 0);
    Bytes viaVendor(65536);
    auto r = in(vendorTransferCdb(false, 1000, 128), viaVendor);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.transferred, 65536u);
    EXPECT_EQ(viaVendor, data);
    Bytes plain(512);
    // The last argument leaves the markers out; an ordinary read inside the LUN works without
    // them.
    ASSERT_EQ(in(transferCdb(false, 1000, 1, false), plain).status, 0);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), data.begin()));
}

TEST_F(TransferCommands, NewFlashReadsAsZeros) {
    Bytes data(4096, 0xEE);
    ASSERT_EQ(in(transferCdb(false, 5, 8), data).status, 0);
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(TransferCommands, MarkersReachPastTheLunIntoTheFlashBehindIt) {
    // One LUN over the first half of the flash; the rest is hidden.
    uint32_t flash = 8192 * 256;
    plugWithInfo(infoPage(0x03, 0, flash / 2));
    ASSERT_EQ(capacitySectors(0), flash / 2);
    Bytes data(512, 0x11);
    // The LUN ends at sector 1048576 and the flash at 2097152. With markers the last flash sector,
    // 2097151, can be written, while the flash size itself is refused as out of range, code 0x21.
    // Without them the refusal already starts at the first sector behind the LUN.
    EXPECT_EQ(out(transferCdb(true, flash - 1, 1), data).status, 0);
    auto unmarked = out(transferCdb(true, flash / 2, 1, false), data);
    EXPECT_EQ(unmarked.status, 2);
    EXPECT_EQ(unmarked.sense[12], 0x21);
    auto pastFlash = out(transferCdb(true, flash, 1), data);
    EXPECT_EQ(pastFlash.status, 2);
    EXPECT_EQ(pastFlash.sense[12], 0x21);
}

TEST_F(TransferCommands, VendorFormChecksItsTagsAndArea) {
    Bytes data(512);
    EXPECT_EQ(in(vendorTransferCdb(false, 0, 1, proto::kAreaCiphered), data).status, 0);
    // Area 7 is not one the drive knows. The next check alters only the tag in byte 10, so each
    // refusal has a single cause.
    EXPECT_EQ(in(vendorTransferCdb(false, 0, 1, 7), data).status, 2);
    Bytes badTag = vendorTransferCdb(false, 0, 1);
    badTag[10] = 'W';
    EXPECT_EQ(in(badTag, data).status, 2);
}

TEST_F(TransferCommands, WriteProtectRefusesWritesOfBothForms) {
    drive->setWriteProtect(true);
    for (const Bytes& cdb : {transferCdb(true, 0, 1), vendorTransferCdb(true, 0, 1)}) {
        auto r = out(cdb, Bytes(512, 1));
        EXPECT_EQ(r.status, 2);
        // Key 7 with code 0x27 is how SCSI reports write protection. The read below still works
        // and shows that the sector is unchanged.
        EXPECT_EQ(r.sense[2], 0x07);
        EXPECT_EQ(r.sense[12], 0x27);
    }
    Bytes data(512, 0xEE);
    EXPECT_EQ(in(transferCdb(false, 0, 1), data).status, 0);
    EXPECT_EQ(data[0], 0) << "nothing was written";
}

TEST_F(TransferCommands, RefusesABufferSmallerThanTheTransferOrTheWrongDirection) {
    // One byte less than the single sector asked for. The second check has room enough but sends a
    // read command as data-out.
    Bytes small(511);
    EXPECT_EQ(in(transferCdb(false, 0, 1), small).status, 2);
    Bytes data(512);
    EXPECT_EQ(out(transferCdb(false, 0, 1), data).status, 2);
}

TEST_F(TransferCommands, CdRomLunCountsInBlocksAndTakesOnlyMarkedWrites) {
    plugWithInfo(infoPage(0x15, 8192));
    Bytes data = pattern(4096, 3);
    // A CD-ROM block has 2048 bytes, or four sectors, so blocks 1 and 2 are flash sectors 4 to 11.
    // The vendor read therefore asks for eight sectors.
    ASSERT_EQ(out(transferCdb(true, 1, 2), data).status, 0);
    Bytes flash(4096);
    ASSERT_EQ(in(vendorTransferCdb(false, 4, 8), flash).status, 0);
    EXPECT_EQ(flash, data) << "CD-ROM block 1 is flash sector 4";
    auto unmarked = out(transferCdb(true, 1, 1, false), Bytes(2048, 0));
    EXPECT_EQ(unmarked.status, 2);
    EXPECT_EQ(unmarked.sense[2], 0x07);
}

TEST_F(TransferCommands, SecondLunStartsBehindTheFirst) {
    plugWithInfo(infoPage(0x15, 8192));
    Bytes data = pattern(512, 9);
    ASSERT_EQ(out(transferCdb(true, 0, 1), data, 1).status, 0);
    Bytes flash(512);
    // LUN 0 takes flash sectors 0 to 8191, which puts sector 0 of LUN 1 at 8192.
    ASSERT_EQ(in(vendorTransferCdb(false, 8192, 1), flash).status, 0);
    EXPECT_EQ(flash, data);
}

}  // namespace
}  // namespace emutest
