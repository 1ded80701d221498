// The emulated controller's ISP: which mode takes which block, the second pass checked against
// the first, the mode switches and what they refuse, the ID-block copies, and what the state
// file keeps.
#include "tests/emulator/drive_fixture.h"

namespace emutest {
namespace {

using namespace proto::isp;

// The 16-byte counterpart of cdb12, under the same limit: the head must not be longer than the
// block.
Bytes cdb16(std::initializer_list<uint8_t> head) {
    Bytes cdb(16, 0);
    std::copy(head.begin(), head.end(), cdb.begin());
    return cdb;
}

// The pass picks the subcommand: 0 sends the block to be stored, 1 sends it again for comparison.
// Sector and count are in units of 512 bytes. The same layout serves to read a bank back, with
// pass 0 and a read-back type.
Bytes blockCdb(int pass, uint8_t type, uint16_t sector, uint16_t count) {
    Bytes c = cdb16({proto::kOpVendor, pass ? kSubProgramPass1 : kSubProgramPass0, type});
    put16(c, 3, sector);
    put16(c, 7, count);
    return c;
}

// Counts up from seed and wraps at 256, so with seed 2 byte 254 is 0 again. Different seeds give
// different blocks of the same length.
Bytes filled(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i);
    return b;
}

// Adds the steps of a firmware download to the drive fixture: jump into the ISP, send blocks in
// two passes, switch the mode. The steps depend on the mode the drive is in, so their order is
// part of each test.
class Isp : public DriveTest {
protected:
    // The ISP's own status byte, which is separate from the SCSI status of the command that
    // fetches it. It uses EXPECT because GoogleTest's ASSERT cannot be used in a function that
    // returns a value.
    uint8_t status() {
        Bytes data(kStatusLength);
        EXPECT_EQ(in(cdb16({proto::kOpVendor, kSubStatus, 0, 0, kSelect}), data).status, 0);
        return data[0];
    }
    // Leads to a different ISP depending on what runs: from the normal firmware to the boot ROM's,
    // from the burner to the burner's own.
    void jump() {
        Bytes none;
        ASSERT_EQ(in(cdb16({proto::kOpVendor, kSubJump, 0, 0, kSelect}), none).status, 0);
        ASSERT_EQ(status(), kStatusInIsp);
    }
    // Sends a configuration sector and code in both passes; the statuses they left.
    std::vector<uint8_t> download(uint8_t configType, uint8_t codeType, const Bytes& config, const Bytes& code,
                                  const Bytes& secondCode) {
        // The result is in sending order: config and code of pass 0, then config and code of pass
        // 1. The replies to the blocks are not checked here; the status read after each block
        // tells how it was taken. Code must be a whole number of 512-byte sectors, as the count is
        // size / 512.
        std::vector<uint8_t> statuses;
        for (int pass = 0; pass < 2; ++pass) {
            out(blockCdb(pass, configType, 0, 1), config);
            statuses.push_back(status());
            const Bytes& c = pass ? secondCode : code;
            out(blockCdb(pass, codeType, 0, static_cast<uint16_t>(c.size() / 512)), c);
            statuses.push_back(status());
        }
        return statuses;
    }
    // Returns the SCSI status, so 0 means that the switch was accepted and a check condition that
    // it was refused.
    uint8_t switchMode(uint8_t mode) {
        Bytes none;
        return in(cdb16({proto::kOpVendor, kSubSwitchMode, mode}), none).status;
    }
    // Brings a drive from its normal firmware to the burner's ISP. The second jump is needed
    // because the switch only starts the burner, which takes bank blocks in its ISP mode.
    void startBurner() {
        jump();
        download(kTypeBurnerConfig, kTypeBurnerCode, filled(512, 1), filled(1024, 2), filled(1024, 2));
        ASSERT_EQ(switchMode(kModeRunBurner), 0);
        jump();
    }
};

TEST_F(Isp, TheBootRomTakesTheBurnerInTwoEqualPassesAndStartsIt) {
    EXPECT_EQ(out(blockCdb(0, kTypeBurnerConfig, 0, 1), filled(512, 1)).status, emu::kStatusCheckCondition)
        << "the normal firmware takes no blocks";
    jump();
    EXPECT_EQ(switchMode(kModeRunBurner), emu::kStatusCheckCondition) << "no burner yet";
    const Bytes config = filled(512, 1), code = filled(2048, 2);
    Bytes other = code;
    // Changes one bit in the second sector of the code (700 - 512 = 188), so only the comparison
    // in pass 1 can notice it.
    other[700] ^= 1;
    EXPECT_EQ(download(kTypeBurnerConfig, kTypeBurnerCode, config, code, other),
              (std::vector<uint8_t>{0x55, 0xA5, 0x55, emu::kIspStatusPassMismatch}));
    EXPECT_EQ(switchMode(kModeRunBurner), emu::kStatusCheckCondition);
    // A mismatch is not final: sending both passes again with equal code ends in 0x5A, and the
    // burner can then be started.
    EXPECT_EQ(download(kTypeBurnerConfig, kTypeBurnerCode, config, code, code),
              (std::vector<uint8_t>{0x55, 0xA5, 0x55, 0x5A}));
    // The refusal leaves the mode as it was, so the burner can still be started right after it.
    EXPECT_EQ(switchMode(kModeRunFirmware), emu::kStatusCheckCondition) << "no banks";
    EXPECT_EQ(switchMode(kModeRunBurner), 0);
    EXPECT_EQ(drive->state().isp.mode, emu::IspMode::kBurner);
    jump();
    EXPECT_EQ(drive->state().isp.mode, emu::IspMode::kBurnerIsp);
}

TEST_F(Isp, TheBurnersIspTakesBothBanksReadsThemBackAndStartsThemWithAReplug) {
    startBurner();
    // The burner's ISP refuses this type, which belongs to neither of the two banks written below.
    EXPECT_EQ(out(blockCdb(0, kTypeBurnerConfig + 2, 0, 1), filled(512, 0)).status, emu::kStatusCheckCondition);
    const Bytes code = filled(3 * 512, 7);
    // The types come in pairs, code even and config odd: bank 0 uses 0 and 1, bank 1 uses 2 and 3.
    for (uint8_t bank = 0; bank < 2; ++bank)
        EXPECT_EQ(download(2 * bank + 1, 2 * bank, filled(512, bank), code, code),
                  (std::vector<uint8_t>{0x55, 0xA5, 0x55, 0x5A}));
    Bytes back(2 * 512);
    // The + 2 selects bank 1, as in the download types. Two sectors from sector 1 are bytes 512 to
    // 1535 of the code, hence the offset in the comparison.
    ASSERT_EQ(in(blockCdb(0, kTypeReadBack + 2, 1, 2), back).status, 0);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), code.begin() + 512));

    // Running the new firmware counts as a fresh plug, so the plug id must change; later commands
    // go out with the new id because send() asks for it each time.
    const uint64_t plug = drive->plugId();
    EXPECT_EQ(switchMode(kModeRunFirmware), 0);
    EXPECT_NE(drive->plugId(), plug);
    const emu::IspState isp = drive->state().isp;
    EXPECT_EQ(isp.mode, emu::IspMode::kFirmware);
    for (const emu::IspBank& bank : isp.banks) {
        EXPECT_TRUE(bank.code == code);
        EXPECT_EQ(bank.length, code.size());
    }

    // The old drive is destroyed before the folder is opened again, so what follows comes from the
    // state file. Length and digest are what is compared after that.
    drive.reset();
    drive = emu::Drive::open(folder.path(), 0);
    ASSERT_TRUE(drive);
    for (const emu::IspBank& bank : drive->state().isp.banks) {
        EXPECT_EQ(bank.length, code.size());
        EXPECT_EQ(bank.digest, emu::ispDigest(code));
    }
}

TEST_F(Isp, TheBurnerWritesEveryIdBlockCopyAndKeepsThemAcrossPrograms) {
    Bytes info(kIdBlockInfoLength);
    ASSERT_EQ(in(cdb16({proto::kOpVendor, proto::kSubIdBlockPage}), info).status, 0);
    EXPECT_EQ(std::string(info.begin(), info.begin() + 8), "TxNanFId");
    EXPECT_EQ(info[kIdBlockCopies], 2);
    EXPECT_EQ(out(cdb16({proto::kOpVendor, kSubWritePage}), filled(512, 3)).status, emu::kStatusCheckCondition)
        << "only the burner writes the page";
    startBurner();
    ASSERT_EQ(out(cdb16({proto::kOpVendor, kSubWritePage}), filled(512, 3)).status, 0);
    EXPECT_EQ(status(), kStatusConfigTaken);
    // Erases copy 1 and leaves copy 0 with the new page. There are two copies, so index 2 is the
    // first one refused.
    ASSERT_EQ(none(cdb16({proto::kOpVendor, proto::kSubBurnerErase, 0, 1})).status, 0);
    EXPECT_EQ(none(cdb16({proto::kOpVendor, proto::kSubBurnerErase, 0, 2})).status, emu::kStatusCheckCondition);
    drive.reset();
    drive = emu::Drive::open(folder.path(), 0);
    ASSERT_TRUE(drive);

    Bytes copy(kIdBlockLength);
    // Byte 3 selects the copy. The reply is the 512 bytes of the page followed by its spare bytes,
    // which begin with 'I' 'D'.
    ASSERT_EQ(in(cdb16({proto::kOpVendor, proto::kSubReadPage, 0, 0, 0, 0, 0, 0, 0, 0x81}), copy).status, 0);
    const Bytes page = filled(512, 3);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), copy.begin()));
    EXPECT_EQ(copy[512], 'I');
    EXPECT_EQ(copy[513], 'D');
    EXPECT_EQ(copy[kIdBlockSpareState], 0xFF);
    // Copy 1 must still read as 0xFF throughout after the reopen, the erased state of NAND flash,
    // which shows that the erase was kept as well as the write.
    ASSERT_EQ(in(cdb16({proto::kOpVendor, proto::kSubReadPage, 0, 1, 0, 0, 0, 0, 0, 0x81}), copy).status, 0);
    EXPECT_TRUE(std::all_of(copy.begin(), copy.end(), [](uint8_t b) { return b == 0xFF; })) << "erased";
    EXPECT_EQ(in(cdb16({proto::kOpVendor, proto::kSubReadPage, 0, 2, 0, 0, 0, 0, 0, 0x81}), copy).status,
              emu::kStatusCheckCondition);
}

}  // namespace
}  // namespace emutest
