/*
 * Checks what the preformat command does to capacity, data, password and INFO page. The fixture
 * sends the command with a subcode and one layout word and reads the resulting block count from
 * the RD page. The tests put something on the drive first, preformat it, and look at what is left.
 * No replug is needed in between: the new capacity and pages are visible to the next command.
 */
#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

class Preformat : public DriveTest {
protected:
    // The command has no data phase; its subcode and layout word travel in the CDB.
    plat::storage::Reply preformat(uint8_t subCode, uint16_t word0) { return out(preformatCdb(subCode, word0), {}); }
    uint32_t rdBlocks() {
        Bytes rd(528);
        in(readPageCdb("RD"), rd);
        return rd[proto::rd::kBlocksPerCe] | rd[proto::rd::kBlocksPerCe + 1] << 8;
    }
};

// A 952 MB target on the 8192-block flash: 7616 data blocks, 12 spares each for data and flash
// per 8180-block group, so word 0 = 8192 + 24 - 7616 - 12.
TEST_F(Preformat, Word0SetsTheFormattedCapacity) {
    ASSERT_EQ(preformat(proto::kPreformatSubCode, 588).status, 0);
    EXPECT_EQ(rdBlocks(), 7616u);
    EXPECT_EQ(capacitySectors(0), 7616u * 256);
}

TEST_F(Preformat, WithoutLayoutWordsTheWholeFlashIsFormatted) {
    // The smaller format comes first, so that 8192 blocks afterwards are the work of the second
    // command and not just the factory value.
    ASSERT_EQ(preformat(proto::kPreformatSubCode, 588).status, 0);
    ASSERT_EQ(preformat(proto::kPreformatSubCode, 0).status, 0);
    EXPECT_EQ(rdBlocks(), 8192u);
}

TEST_F(Preformat, ErasesDataAndPassword) {
    ASSERT_EQ(out(transferCdb(true, 10, 1), Bytes(512, 0x55)).status, 0);
    Bytes cdb = cdb12({proto::kOpSetPassword, 0, proto::kPasswordOperationChange});
    put16(cdb, 3, proto::kPasswordConfirm);
    Bytes record(512, 0);
    record[16] = 'p';
    ASSERT_EQ(out(cdb, record).status, 0);
    ASSERT_EQ(preformat(proto::kPreformatSubCode, 0).status, 0);
    // Filled with 0xEE so that the zero expected below has to come from the erased flash.
    Bytes data(512, 0xEE);
    ASSERT_EQ(in(transferCdb(false, 10, 1), data).status, 0);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(drive->state().passwordState, proto::kPasswordNone);
}

TEST_F(Preformat, TemporaryBlockBecomesInfoWhenTheSubCodeAsks) {
    // The temporary block is held apart from the INFO page, which stays absent until a preformat
    // with the extra subcode bit moves the block into its place.
    ASSERT_EQ(out(writePageCdb(proto::kWriteTempInfoBlock), infoPage(0x03)).status, 0);
    Bytes page(528);
    ASSERT_EQ(in(readPageCdb("INFO"), page).status, 0);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 7), "NO INFO");
    ASSERT_EQ(preformat(proto::kPreformatSubCode | proto::kPreformatTempBlockBit, 0).status, 0);
    ASSERT_EQ(in(readPageCdb("INFO"), page).status, 0);
    EXPECT_EQ(page[proto::info::kMode], 0x03);
}

TEST_F(Preformat, InfoPageSurvivesAPlainPreformat) {
    ASSERT_EQ(out(writePageCdb(proto::kWriteInfoPage), infoPage(0x15, 8192)).status, 0);
    ASSERT_EQ(preformat(proto::kPreformatSubCode, 0).status, 0);
    Bytes page(528);
    ASSERT_EQ(in(readPageCdb("INFO"), page).status, 0);
    EXPECT_EQ(page[proto::info::kMode], 0x15);
}

TEST_F(Preformat, RefusedWithoutTheSignatureLetter) {
    // Opcode and subcommand are right and all other bytes are 0, so the letter that preformatCdb
    // supplies is missing.
    Bytes cdb(16, 0);
    cdb[0] = proto::kOpVendor;
    cdb[1] = proto::kSubPreformat;
    EXPECT_EQ(out(cdb, {}).status, 2);
}

}  // namespace
}  // namespace emutest
