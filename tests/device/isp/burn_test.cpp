// Burns on an emulated drive: the chunks each image size sends and reads back, the banks the drive
// ends with, the ID-block page and its copies, the erase, and the faults a burn must not survive.
#include <gmock/gmock.h>

#include <cstring>

#include "device/isp_commands.h"
#include "tests/device/isp/isp_fixture.h"

namespace {

using ::testing::ElementsAreArray;
using Chunk = std::pair<uint16_t, uint16_t>;  // sector, count

// Picks the commands whose byte 2 is type and reads the start sector from bytes 3-4 and the count
// from bytes 7-8, both high byte first: 00 80 and 00 7F give {128, 127}. Log order is kept, so a
// comparison also checks the order of the chunks.
std::vector<Chunk> chunksOf(const std::vector<emu::LogEntry>& entries, uint8_t type) {
    std::vector<Chunk> chunks;
    for (const emu::LogEntry& e : entries)
        if (e.cdb[2] == type) chunks.push_back({static_cast<uint16_t>(e.cdb[3] << 8 | e.cdb[4]),
                                                static_cast<uint16_t>(e.cdb[7] << 8 | e.cdb[8])});
    return chunks;
}

class Burn : public IspFixture {
protected:
    // The commands of this sub-operation from the second JMP ISP on: the firmware stage, whose
    // block types the burner's own share.
    std::vector<emu::LogEntry> firmwareStage(uint8_t sub) {
        std::vector<emu::LogEntry> entries;
        int jumps = 0;
        for (const emu::LogEntry& e : drive().log()) {
            if (e.cdb[0] != 0x06) continue;
            // The burner stage makes the first jump. Everything before the second is passed over,
            // and from there the stage runs to the end of the log.
            jumps += e.cdb[1] == 0xBF;
            if (jumps >= 2 && e.cdb[1] == sub) entries.push_back(e);
        }
        return entries;
    }
    // The burner downloaded and started, ready for the ID block and the firmware.
    void startBurner(const Bytes& burnerImage) {
        ASSERT_EQ(burner_.ISPProgramBurner(kLetter, static_cast<uint32_t>(burnerImage.size()),
                                           const_cast<uint8_t*>(burnerImage.data())), 0);
        // Drops the burner's own commands, so that sent() counts only what the test itself causes.
        drive().clearLog();
    }
    Bytes burnerImage_ = image(0x3000, 9);
};

TEST_F(Burn, EachImageSizeIsSentAndReadBackInItsChunksAndEndsInBothBanks) {
    struct Case {
        uint32_t firmwareSize;
        std::vector<Chunk> chunks;
    };
    // The first sector is the configuration and is not part of the code. 0x20000 bytes are 256
    // sectors, so 255 remain and go as 128 + 127. 1000 bytes leave 488, padded to one sector.
    // 0x10200 bytes are 129 sectors, which leaves exactly one full chunk of 128.
    const Case cases[] = {
        {0x20000, {{0, 128}, {128, 127}}},
        {1000, {{0, 1}}},
        {0x10200, {{0, 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmwareSize);
        const Bytes firmware = image(c.firmwareSize, 5);
        ASSERT_EQ(loadImages(burnerImage_, firmware), 0);
        // firmwareStage counts jumps from the start of the log, so the jumps of the previous case
        // must not be in it.
        drive().clearLog();
        ASSERT_EQ(burner_.RunDoISP(), 0);
        EXPECT_EQ(slot_.IspResult, 0);
        const auto pass0 = firmwareStage(0xB1), pass1 = firmwareStage(0xB2);
        for (uint8_t bank = 0; bank < 2; ++bank) {
            SCOPED_TRACE(int(bank));
            // Block types per bank: 2 * bank is the code, one more is its configuration sector,
            // and 0x10 more is the read-back. Bank 1 therefore uses 2, 3 and 0x12.
            EXPECT_EQ(chunksOf(pass0, 2 * bank), c.chunks);
            EXPECT_EQ(chunksOf(pass1, 2 * bank), c.chunks);
            EXPECT_EQ(chunksOf(pass0, 0x10 + 2 * bank), c.chunks);
            EXPECT_EQ(chunksOf(pass0, 2 * bank + 1), (std::vector<Chunk>{{0, 1}}));
            EXPECT_TRUE(drive().state().isp.downloads[bank].code == code(firmware));
        }
        // Up to here the code is checked in the downloads; the banks and the firmware mode are
        // checked after the switch, which needs an IspResult of 0.
        ASSERT_EQ(burner_.ISPSwitchMode(), 0);
        const emu::IspState isp = drive().state().isp;
        for (const emu::IspBank& bank : isp.banks) EXPECT_TRUE(bank.code == code(firmware));
        EXPECT_EQ(isp.mode, emu::IspMode::kFirmware);
    }
}

TEST_F(Burn, TheFirmwareCarriesTheDrivesFirmwareInformationInItsConfigurationSector) {
    const Bytes firmware = image(2048, 4);
    ASSERT_EQ(loadImages(burnerImage_, firmware), 0);
    ASSERT_EQ(burner_.RunDoISP(), 0);
    const emu::DriveState state = drive().state();
    const emu::IspDownload& bank0 = state.isp.downloads[0];
    // Bytes 507 to 509 come from the drive's information block at 148. The next two checks show
    // that bytes 0 to 506 and byte 510 stay as the image has them.
    EXPECT_EQ(std::memcmp(bank0.config.data() + 507, state.infoBlock.data() + 148, 3), 0);
    EXPECT_EQ(std::memcmp(bank0.config.data(), firmware.data(), 507), 0);
    EXPECT_EQ(bank0.config[510], firmware[510]);
}

TEST_F(Burn, ABurnerOfOneSectorSendsItsCodeWithCountZeroAndNoData) {
    ASSERT_EQ(loadImages(image(512, 1), image(1000, 2)), 0);
    ASSERT_EQ(burner_.SendBinaryCode(kLetter, 1), 0);
    for (uint8_t sub : {0xB1, 0xB2}) {
        const auto entries = sent(sub);
        ASSERT_EQ(entries.size(), 2u);
        // The second command of each pass is the code, type 2. A 512 byte image is used up by its
        // configuration sector, so no sector is left to count or send.
        EXPECT_EQ(entries[1].cdb[2], 2);
        EXPECT_EQ(entries[1].cdb[8], 0);
        EXPECT_EQ(entries[1].length, 0u);
    }
    EXPECT_EQ(drive().state().isp.mode, emu::IspMode::kBurner);
}

TEST_F(Burn, AMissingImageSendsNothing) {
    BurnerImageBuffer.fill(0);
    BurnerImageSize = 0;
    ASSERT_EQ(LoadBinaryCode2Buf(0), 0);
    // An empty burner image gives 1; a loaded burner with an empty firmware image gives 2 below.
    // RunDoISP reports that as its own 16 and keeps it in IspResult.
    EXPECT_EQ(burner_.SendBinaryCode(kLetter, 0), 1);
    writeFile("b.bin", image(700, 1));
    ParameterData.BurnerFile = "b.bin";
    ASSERT_EQ(LoadBinaryCode2Buf(1), 0);
    FirmwareImageBuffer.fill(0);
    FirmwareImageSize = 0;
    EXPECT_EQ(burner_.SendBinaryCode(kLetter, 1), 2);
    EXPECT_EQ(burner_.RunDoISP(), 16);
    EXPECT_EQ(slot_.IspResult, 16);
    EXPECT_TRUE(drive().log().empty());
}

TEST_F(Burn, StatusReadsFailingTwiceInEveryTryEndTheFirmwareWithTheReadsResult) {
    const Bytes firmware = image(4096, 3);
    ASSERT_EQ(loadImages(burnerImage_, firmware), 0);
    startBurner(burnerImage_);
    emu::Fault fault;
    fault.opcode = 0x06;
    fault.subcode = 0xB0;
    fault.nth = 2;  // the first read gives the 0x9C of the jump
    // A try gives up after two failed status reads and there are three tries, so 2 * 3 = 6
    // failures are needed. Each try sends the configuration sector again, hence the three 0xB1
    // commands and three debug lines.
    fault.times = 6;
    drive().addFault(fault);
    EXPECT_EQ(burner_.ISPProgram(kLetter, static_cast<uint32_t>(firmware.size()), const_cast<uint8_t*>(firmware.data())), -2);
    const auto log = drive().log();
    EXPECT_EQ(sent(0xB1).size(), 3u);  // three configuration sectors, no code
    EXPECT_TRUE(sent(0xB2).empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().cdb[1], 0xB0);
    EXPECT_EQ(debugCount("D: Error!!! GET ISP STATUS ERROR: 0"), 3);
}

TEST_F(Burn, AFlippedReadBackByteFailsTheFirmwareStage) {
    ASSERT_EQ(loadImages(burnerImage_, image(1000, 6)), 0);
    emu::Fault flip;
    flip.kind = emu::FaultKind::kFlipBits;
    flip.opcode = 0x06;
    flip.subcode = 0xB1;
    flip.nth = 7;  // burner: configuration and code; firmware: two per bank; then the read-back of bank 0
    // Offset 300 lies within the 488 code bytes of a 1000 byte image, ahead of the zero padding.
    flip.flipOffset = 300;
    drive().addFault(flip);
    // 17 stands for a failure in the firmware stage, where 16 is one in the burner stage. Either
    // value left in IspResult makes the later switch return 1.
    EXPECT_EQ(burner_.RunDoISP(), 17);
    EXPECT_EQ(slot_.IspResult, 17);
    EXPECT_EQ(debugCount("  ISPProgram:host verify data failed."), 1);
    EXPECT_EQ(burner_.ISPSwitchMode(), 1);
}

TEST_F(Burn, TheSwitchAfterAFailedBurnSendsNothing) {
    slot_.IspResult = 16;
    EXPECT_EQ(burner_.ISPSwitchMode(), 1);
    EXPECT_TRUE(drive().log().empty());
    CIspBurner unbound(nullptr);
    // The switch tells a missing slot record (2) from a failed burn (1).
    EXPECT_EQ(unbound.ISPSwitchMode(), 2);
    EXPECT_EQ(unbound.JumpISPMode(), 1);
    EXPECT_EQ(unbound.RunDoISP(), 1);
}

TEST_F(Burn, EraseAllErasesEveryCopyWithTheFlagsOfTheLoadState) {
    drive().adjust([](emu::DriveState& s) { s.isp.idBlockCopies = 3; });
    for (uint8_t loaded : {0, 1}) {
        SCOPED_TRACE(int(loaded));
        drive().clearLog();
        ParameterData.Loaded = loaded;
        ASSERT_EQ(burner_.BurnerEraseAll(kLetter), 0);
        const auto erases = sent(0xB7);
        ASSERT_EQ(erases.size(), 3u);
        for (uint8_t i = 0; i < 3; ++i) {
            // Byte 3 numbers the copy, so three copies give 0, 1 and 2, and the flags in byte 9
            // are the same for each.
            EXPECT_EQ(erases[i].cdb[3], i);
            EXPECT_EQ(erases[i].cdb[9], loaded ? 0x11 : 0x18);
        }
    }
    drive().adjust([](emu::DriveState& s) { s.isp.idBlockCopies = 0; });
    // This 3 is the failure code for a burner that reports no copies, not a number of erases.
    EXPECT_EQ(burner_.BurnerEraseAll(kLetter), 3);
}

class IdBlock : public Burn {
protected:
    void SetUp() override {
        ASSERT_EQ(loadImages(burnerImage_, image(1000, 2)), 0);
        startBurner(burnerImage_);
    }
    // Flips the bits of mask in the data of the nth page read, counted from 1; the page stored on
    // the drive stays as written. Offsets below 512 hit the page, those from 512 on its spare
    // bytes.
    emu::Fault flipOnRead(int nth, uint32_t offset, uint8_t mask, int times = 1) {
        emu::Fault f;
        f.kind = emu::FaultKind::kFlipBits;
        f.opcode = 0x06;
        f.subcode = 0x03;
        f.nth = nth;
        f.times = times;
        f.flipOffset = offset;
        f.flipMask = mask;
        return f;
    }
};

TEST_F(IdBlock, TheCopyCountAndFlagsOfTheBurnerGoIntoThePage) {
    struct Case {
        uint8_t copies, flag0, flag1;
        std::vector<uint8_t> written;  // bytes 496-498
        size_t reads;
    };
    // A nonzero flag is written as 1, so 5 and 9 both become 1. Flags count only from two copies
    // up: one copy with both flags set gives {1, 0, 0}.
    const Case cases[] = {
        {2, 5, 0, {2, 1, 0}, 2},
        {3, 0, 9, {3, 0, 1}, 3},
        {1, 1, 1, {1, 0, 0}, 1},
        {0, 1, 1, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.copies));
        drive().adjust([&](emu::DriveState& s) {
            s.isp.idBlockCopies = c.copies;
            s.isp.idBlockFlags = {c.flag0, c.flag1};
        });
        drive().clearLog();
        ASSERT_EQ(burner_.WriteIDBlockPage(kLetter), 0);
        // One write command fills every copy and each copy is then read back once. With no copies
        // the page is still sent, but nothing is read.
        EXPECT_EQ(sent(0xB4).size(), 1u);
        EXPECT_EQ(sent(0x03).size(), c.reads);
        EXPECT_THAT(std::vector<uint8_t>(burner_.IDBlockPageBuffer.begin() + 496, burner_.IDBlockPageBuffer.begin() + 499),
                    ElementsAreArray(c.written));
        const emu::DriveState s = drive().state();
        for (uint8_t i = 0; i < c.copies; ++i) {
            EXPECT_EQ(std::memcmp(s.isp.idBlocks[i].data(), burner_.IDBlockPageBuffer.data(), 512), 0);
            EXPECT_EQ(std::memcmp(s.isp.idBlocks[i].data(), "TxNanFId", 8), 0);
        }
    }
}

TEST_F(IdBlock, ACopyWithoutItsSpareMarkIsSkippedAndTheOthersDecide) {
    // The mask 0x44 ^ 0x58 = 0x1C turns the D at spare byte 513 into an X. The copy is passed over
    // without a second write.
    drive().addFault(flipOnRead(1, 513, 'D' ^ 'X'));
    EXPECT_EQ(burner_.WriteIDBlockPage(kLetter), 0);
    EXPECT_EQ(debugCount("D: Error[IDBLOCK]!!! ISP READ PAGE ERROR"), 1);
    EXPECT_EQ(sent(0xB4).size(), 1u);
}

TEST_F(IdBlock, AFailedVerifyWritesAgainAtTheCopyWhereTheReadingStopped) {
    drive().addFault(flipOnRead(2, 100, 0x01));  // copy 1 of the first attempt
    EXPECT_EQ(burner_.WriteIDBlockPage(kLetter), 0);
    const auto writes = sent(0xB4);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].cdb[3], 0);
    // Copy 0 had already verified, so the second write starts at copy 1, which byte 3 carries.
    EXPECT_EQ(writes[1].cdb[3], 1);
    EXPECT_EQ(debugCount("D:  Error[IDBLOCK]!!! Verify ID-Block info page fail!!!!!!"), 1);
}

TEST_F(IdBlock, ACopyThatNeverVerifiesFailsTheBurnBeforeTheFirmware) {
    // With times 0 the fault does not run out, so all three attempts fail and RunDoISP below meets
    // it again.
    drive().addFault(flipOnRead(1, 100, 0x01, 0));
    EXPECT_EQ(burner_.WriteIDBlockPage(kLetter), 4);
    EXPECT_EQ(sent(0xB4).size(), 3u);
    drive().clearLog();
    EXPECT_EQ(burner_.RunDoISP(), 16);
    EXPECT_TRUE(sent(0x05).empty());  // the firmware stage begins with the information block
    // Type 1 is the configuration sector of bank 0, the first block of the firmware.
    EXPECT_TRUE(chunksOf(sent(0xB1), 1).empty());
}

TEST_F(IdBlock, ACopyWithMoreThanOneSpareBitClearedFailsTheAttempt) {
    // Mask 0x03 changes two bits and costs a second write; mask 0x01 further down changes one,
    // which is tolerated, so a single write is enough.
    drive().addFault(flipOnRead(1, 517, 0x03));
    EXPECT_EQ(burner_.WriteIDBlockPage(kLetter), 0);
    EXPECT_EQ(sent(0xB4).size(), 2u);
    drive().addFault(flipOnRead(1, 517, 0x01));
    drive().clearLog();
    EXPECT_EQ(burner_.WriteIDBlockPage(kLetter), 0);
    EXPECT_EQ(sent(0xB4).size(), 1u);
}

TEST_F(IdBlock, AWrongStatusAfterTheWriteFails) {
    emu::Fault refuse;
    refuse.opcode = 0x06;
    refuse.subcode = 0xB0;
    // Both status reads have to fail, since one good read would end the wait; the status shown in
    // the debug line is then 0.
    refuse.times = 2;
    drive().addFault(refuse);
    EXPECT_EQ(burner_.WriteIDBlockPage(kLetter), 1);
    EXPECT_EQ(debugCount("  D:  ISP get status failed: 0."), 1);
}

}  // namespace
