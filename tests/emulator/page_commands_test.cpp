/*
 * Checks the vendor commands that read and write a drive's named pages, identify its flash and
 * switch its LED. Reads fill a 528-byte buffer, and a name with nothing stored behind it is
 * answered with text rather than an error. A page written here can be read back at once, but the
 * identity shown to the host and the information block take it up only after replug(). The tests
 * therefore go through the commands first and then look at the drive object for what no command
 * reports.
 */
#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

using PageCommands = DriveTest;

// The missing page shows only in the data: status is 0 and all 528 bytes count as transferred. A
// caller has to compare the first seven bytes, because the status cannot tell an absent page from
// a stored one.
TEST_F(PageCommands, AbsentPagesAnswerNoInfo) {
    for (const char* name : {"INFO", "IF2F", "IF2R", "XYZ"}) {
        Bytes data(528, 0xEE);
        auto r = in(readPageCdb(name), data);
        ASSERT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.transferred, 528u);
        EXPECT_EQ(std::string(data.begin(), data.begin() + 7), "NO INFO") << name;
    }
}

TEST_F(PageCommands, RdPageDescribesTheFlash) {
    Bytes rd(528);
    ASSERT_EQ(in(readPageCdb("RD"), rd).status, 0);
    EXPECT_EQ(rd[0], 0xA5);
    EXPECT_EQ(rd[16], 'S');
    EXPECT_EQ(rd[17], 'W');
    EXPECT_EQ(rd[18], 2);
    // Two-byte numbers in this page are low byte first, so 256 arrives as 00 01 and 8192 as 00 20.
    // Together they give the 8192 * 256 sectors the other tests use as the flash size.
    EXPECT_EQ(rd[4] | rd[5] << 8, 256);
    EXPECT_EQ(rd[21] | rd[22] << 8, 8192);
    EXPECT_EQ(rd[35], 1);
}

// The empty page name asks for the information block, which a drive without an INFO page answers
// from its own values, among them mode 0xFF.
TEST_F(PageCommands, InformationBlockIsTheControllersOwn) {
    Bytes block(528);
    ASSERT_EQ(in(readPageCdb(""), block).status, 0);
    using namespace proto::info;
    EXPECT_EQ(std::string(block.begin() + 196, block.begin() + 202), "TaRnEx");
    EXPECT_EQ(block[kControllerCode] | block[kControllerCode + 1] << 8, proto::kControllerCodeK461);
    EXPECT_EQ(block[kControllerType], kControllerTypeMain);
    EXPECT_EQ(block[kFirmwareSignature] | block[kFirmwareSignature + 1] << 8, kFirmwareSignatureWord);
    EXPECT_EQ(block[kLun], 0);
    EXPECT_EQ(block[kDeviceMode], 0xFF);
    EXPECT_EQ(block[kFlashDeviceId], 0xD3);
    EXPECT_NE(block[kSerialSwitch], 0);
    // A USB string descriptor has a two-byte header and two bytes per character, so the
    // 12-character factory serial gives 26.
    EXPECT_EQ(block[kSerialLength], 2 + 2 * 12);
}

TEST_F(PageCommands, InfoWrittenIsReadBack) {
    Bytes page = infoPage(0x03);
    page[10] = 0x42;
    ASSERT_EQ(out(writePageCdb(proto::kWriteInfoPage), page).status, 0);
    Bytes back(528);
    ASSERT_EQ(in(readPageCdb("INFO"), back).status, 0);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), back.begin()));
    // The page fills the first 512 bytes of the reply, and the remaining 16 must read as zeros.
    EXPECT_TRUE(std::all_of(back.begin() + 512, back.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(PageCommands, PairWriteStoresInfoAndConfigurationRecord) {
    Bytes pair = infoPage(0x07);
    // The resize keeps the INFO page in front and fills what it adds with 0x5C, so 0x5C at both
    // ends of IF2F shows that the second part was stored as its own record.
    pair.resize(1024, 0x5C);
    ASSERT_EQ(out(writePageCdb(proto::kWriteInfoPair), pair).status, 0);
    Bytes info(528), record(528);
    ASSERT_EQ(in(readPageCdb("INFO"), info).status, 0);
    ASSERT_EQ(in(readPageCdb("IF2F"), record).status, 0);
    EXPECT_EQ(info[proto::info::kMode], 0x07);
    EXPECT_EQ(record[0], 0x5C);
    EXPECT_EQ(record[511], 0x5C);
}

// The refusal is a check condition with sense key 5, illegal request. Reading INFO afterwards
// shows that the 100 bytes were not kept as part of a page.
TEST_F(PageCommands, WriteShorterThanThePageIsRefused) {
    auto r = out(writePageCdb(proto::kWriteInfoPage), Bytes(100, 0));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.sense[2], 0x05);
    Bytes back(528);
    in(readPageCdb("INFO"), back);
    EXPECT_EQ(std::string(back.begin(), back.begin() + 7), "NO INFO");
}

TEST_F(PageCommands, CustomerFieldsOfInfoReachTheBlockAtTheNextPlug) {
    Bytes page = infoPage(0x03);
    // The vendor id is low byte first: 34 12 becomes 0x1234 after the replug.
    page[8] = 0x34;
    page[9] = 0x12;
    std::copy_n("ACME    ", 8, page.begin() + proto::info::kInquiryVendor);
    ASSERT_EQ(out(writePageCdb(proto::kWriteInfoPage), page).status, 0);
    EXPECT_EQ(drive->identity(0)->vid, 0x4E58) << "USB identity changes only when the drive enumerates";
    // Without this call the identity would still be the one checked above, since the page is
    // applied when the drive enumerates.
    drive->replug();
    auto id = drive->identity(0);
    EXPECT_EQ(id->vid, 0x1234);
    EXPECT_EQ(id->vendor, "ACME    ");
    EXPECT_EQ(id->serial, "") << "the page's serial switch is 0";
    Bytes block(528);
    ASSERT_EQ(in(readPageCdb(""), block).status, 0);
    EXPECT_EQ(block[proto::info::kDeviceMode], 0x03);
    EXPECT_EQ(block[proto::info::kFlashDeviceId], 0xD3) << "the controller's own fields stay";
}

TEST_F(PageCommands, FlashIdAndDirectOperation) {
    Bytes id(512);
    ASSERT_EQ(in(cdb12({proto::kOpVendor, proto::kSubFlashId}), id).status, 0);
    EXPECT_EQ(id[0], 0xEC);
    EXPECT_EQ(id[1], 0xD3);
    // Filled with 0xFF so that the zero expected in byte 1 has to come from the drive.
    Bytes status(8, 0xFF);
    Bytes cdb(16, 0);
    cdb[0] = proto::kOpVendor;
    cdb[1] = proto::kSubDirectOp;
    cdb[4] = proto::kDirectOpSelect;
    cdb[5] = proto::kDirectOpStatus;
    ASSERT_EQ(in(cdb, status).status, 0);
    EXPECT_EQ(status[1], 0);
    EXPECT_EQ(status[7], 1);
}

TEST_F(PageCommands, LedCommandSwitchesTheLedOn) {
    // The letters stand in bytes 8 to 10 of the CDB, behind the subcommand and the LED value in
    // bytes 1 and 2.
    Bytes cdb = cdb12({proto::kOpVendor, proto::kSubLed, proto::kLedOn, 0, 0, 0, 0, 0, 'L', 'E', 'D'});
    EXPECT_FALSE(drive->state().ledOn);
    // The direction is data-in although there is no buffer and the length is 0, a combination the
    // drive accepts.
    EXPECT_EQ(send(0, cdb, plat::storage::kDataIn, nullptr, 0).status, 0);
    EXPECT_TRUE(drive->state().ledOn);
}

}  // namespace
}  // namespace emutest
