/*
 * Runs the production sequence on an emulated domain drive and then reads the drive back to see
 * what was built. A test puts its settings into the global ParameterData and its files into the
 * fixture's folder, may arm a fault, and then calls run, which prepares a sequencer for the layout
 * and executes it. Results are judged by the step and error code left in the slot, by the
 * information pages and by volumes or sectors read from the drive. Settings and faults must be in
 * place before run, and tables of cases rebuild the fixture between rows because the globals and
 * the drive carry over.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/protocol.h"
#include "device/security_commands.h"
#include "device/security_sequences.h"
#include "engine/domain/production_sequence.h"
#include "tests/engine/domain/domain_sequence_fixture.h"

namespace {

using domaintest::kHiddenRequest;
using domaintest::layoutOf;
using slotfixture::faultOn;
using slotfixture::statusOn;

constexpr uint8_t kSecurity = proto::kOpSecurity;

TDomainLayout modeThree() { return layoutOf(3, {{1, 5, kHiddenRequest}, {2, 6, 0}}); }
TDomainLayout modeSeven() { return layoutOf(7, {{1, 5, kHiddenRequest}, {2, 6, 200000}, {2, 6, 0}}); }
// The public size goes into entry 2 although the list names only entries 0 and 1: in this mode
// entry 1 is split in two, and the sectors given here are taken from its end.
TDomainLayout modeEight(uint32_t publicSectors) {
    TDomainLayout layout = layoutOf(8, {{1, 5, kHiddenRequest}, {2, 6, 0}});
    layout.DomainSectors[2] = publicSectors;
    return layout;
}

// Adds the verdicts on the information pages that the tests share. The two page checks are
// deliberately not opposites: a pair with only one page replaced satisfies neither, so a test that
// expects exactly one of them to hold also catches a half-finished write or restore.
class DomainProduction : public domaintest::DomainSequence {
protected:
    int run(const TDomainLayout& layout) { return prepare(layout).DoMPTest(&serialLock_, &keyLock_); }
    // What RunTest reports for the result.
    int reported(int result) { return slot().TestItem << 8 | result; }
    bool restored() { return pagePair() == found_; }
    // The second page must equal the record the sequence wrote, while the first need only differ
    // from the one found.
    bool newPagesKept() {
        const std::vector<uint8_t> pages = pagePair();
        return std::vector<uint8_t>(pages.begin() + 512, pages.end()) == recordWritten() &&
               std::vector<uint8_t>(pages.begin(), pages.begin() + 512) != std::vector<uint8_t>(found_.begin(), found_.begin() + 512);
    }
};

// Domain 1 is the private domain, domain 2 the public one; the public one is written without
// the cipher even with AES on.
TEST_F(DomainProduction, LayoutModeSevenWithoutImagesFormatsEachDomainWithItsOwnSettings) {
    ParameterData.AesMode = 3;
    ParameterData.AesEnable = 1;
    ParameterData.PrivacyVolumeLabel = "PRIVATE";
    ParameterData.VolumeLabel = "PUBLIC";
    ParameterData.PrivacyFolder = "priv";
    ParameterData.SourceFolder = "pub";
    writeFile("priv/secret.txt", "private bytes");
    writeFile("pub/hello.txt", "public bytes");

    // The settings above give each domain its own label and source folder, so a mix-up shows as a
    // wrong label or as the other domain's file.
    ASSERT_EQ(run(modeSeven()), 0) << slot().ErrCode;
    EXPECT_EQ(slot().ErrCode, 0);
    const TMatTable& r = sequencer().ConfigTable;
    struct Expect {
        int domain;
        const char* label;
        const char* file;
        const char* absent;
        uint8_t area;
    } expects[] = {{1, "PRIVATE", "secret.txt", "hello.txt", 1}, {2, "PUBLIC", "hello.txt", "secret.txt", 0}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.domain);
        auto volume = volumeAt(sequencer().Media.PartitionStartOffset[e.domain]);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->info().label, e.label);
        EXPECT_TRUE(volume->find(e.file));
        EXPECT_FALSE(volume->find(e.absent));
        const std::vector<uint8_t> areas = areaBytesOfWrites(r.DomainStarts[e.domain], r.DomainSizes[e.domain]);
        // Without this an empty list would pass the next check, as a count of 0 equals a size of
        // 0.
        ASSERT_FALSE(areas.empty());
        EXPECT_EQ(std::count(areas.begin(), areas.end(), e.area), long(areas.size()));
    }
    EXPECT_TRUE(newPagesKept());
}

// Until the information write has succeeded a failure puts back the pages the run found; after
// it the new pages stay.
TEST_F(DomainProduction, AFailureBeforeTheInformationWriteRestoresThePagesFound) {
    // Returns a setter instead of changing ParameterData at once, because the table is built
    // before the loop calls SetUp for each row. Only the characters are copied, without a
    // terminator.
    auto lockedWith = [](const char* password) {
        return [password] {
            ParameterData.LockPartition = 1;
            std::memcpy(ParameterData.DefaultPassword, password, std::strlen(password));
        };
    };
    // An empty setting or fault means the row needs none. The row's position in the sequence
    // decides restored: the build and the RSA proof come before the information write, the other
    // steps after it.
    struct Case {
        const char* name;
        TDomainLayout layout;
        std::function<void()> setting;
        std::optional<emu::Fault> fault;
        int reported;
        uint16_t error;
        bool restored;
    } cases[] = {
        {"the build fails", modeThree(), [] { ParameterData.SourceImage = "missing.img"; }, {}, 0x1607, 3154, true},
        {"the RSA proof fails", modeThree(), {},
         [] {
             // A flipped bit lets the command complete with a wrong answer, so the proof itself
             // has to notice it; statusOn makes the command fail instead. The subcode confines the
             // fault to the device's answer in the session exchange.
             emu::Fault f = faultOn(emu::FaultKind::kFlipBits, kSecurity);
             f.subcode = proto::sec::kSessionDeviceAnswer;
             return f;
         }(),
         0x1A84, 3204, true},
        {"the hidden image is refused", modeThree(), [] { ParameterData.HiddenSource = "hidden.bin"; },
         statusOn(kSecurity, proto::sec::kWriteSector), 0x00F7, 3149, false},
        {"the private part's password is refused", modeEight(499968), {},
         statusOn(kSecurity, proto::sec::kWritePassword), 0x00F8, 3210, false},
        {"the private part's hint is refused", modeEight(499968), {}, statusOn(kSecurity, proto::sec::kWriteSector),
         0x00F9, 3211, false},
        {"the partition password is refused", modeThree(), lockedWith("7395"),
         statusOn(kSecurity, proto::sec::kWritePassword), 0x00F9, 3210, false},
        {"the changed password's hint is refused", modeThree(), lockedWith("1234"),
         statusOn(kSecurity, proto::sec::kWriteSector), 0x00FA, 3211, false},
        {"the write protect is refused", modeSeven(),
         [this] { writeParameters("[Configuration]\nRemovable Write Protect=0x101\n"); },
         statusOn(kSecurity, proto::sec::kWrite25), 0x00FC, 3212, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already called SetUp before the body and will call TearDown after it, so
        // tearing down first keeps the calls paired while each row gets a fresh drive.
        TearDown();
        SetUp();
        writeFile("hidden.bin", std::string(1500, 'H'));
        // Has to follow SetUp and precede run, so that the row's setting is neither lost nor too
        // late.
        if (c.setting) c.setting();
        if (c.fault) strike(*c.fault);
        const int result = run(c.layout);
        // The step sits in the high byte and the result in the low one: 0x1607 is result 7 in step
        // 0x16, and 0x00F7 is result 0xF7 with TestItem at 0.
        EXPECT_EQ(reported(result), c.reported);
        EXPECT_EQ(slot().ErrCode, c.error);
        EXPECT_EQ(restored(), c.restored);
        EXPECT_EQ(newPagesKept(), !c.restored);
    }
}

// After the information write: the hidden image in the security sectors from 16, and in layout
// mode 7 the write protect of the public domain.
TEST_F(DomainProduction, TheStepsAfterTheInformationWriteFinishTheDrive) {
    ParameterData.HiddenSource = "hidden.bin";
    const std::string hidden(1500, 'H');
    writeFile("hidden.bin", hidden);
    writeParameters("[Configuration]\nRemovable Write Protect=1\n");
    ASSERT_EQ(run(modeSeven()), 0) << slot().ErrCode;
    // 1500 bytes take three sectors of 512, and the 36 bytes of fill after the image are not
    // compared.
    uint8_t sectors[1536];
    ASSERT_EQ(NT_SecReadSectors(letter(), 16, 3, 0, sectors), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sectors), hidden.size()), hidden);
    EXPECT_EQ(CheckSecInfoFlag(letter(), 1), 0);
    // The hidden area keeps a copy of the "INFO" page written.
    THiddenSecurityData reader;
    // The sector is stored scrambled, so it is read raw into the reader's own buffer and
    // descrambled there before the comparison, which leaves out the last two bytes.
    ASSERT_EQ(NT_ReadWrite(letter(), 19, 1, reader.SectorBuffer, 1, 1, 0), 0);
    reader.DescrambleWithStoredSeed();
    const std::vector<uint8_t> info = pagePair();
    EXPECT_EQ(std::memcmp(reader.SectorBuffer, info.data(), 510), 0);
}

// Both layouts fail in the same step with the same error code, and only the low byte tells a
// misplaced hidden domain (0xF1) from an absent one (0xF2). The pages found must be back in either
// case.
TEST_F(DomainProduction, TheHiddenDomainMustBeDomainZero) {
    struct Case {
        const char* name;
        TDomainLayout layout;
        int reported;
    } cases[] = {
        {"the hidden domain at index 1", layoutOf(3, {{2, 6, 0}, {1, 5, kHiddenRequest}}), 0x12F1},
        {"no hidden domain", layoutOf(3, {{2, 6, 0}}), 0x12F2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EXPECT_EQ(reported(run(c.layout)), c.reported);
        EXPECT_EQ(slot().ErrCode, 3089);
        EXPECT_TRUE(restored());
    }
}

// A missing domain and a missing image are separate failures with their own codes. The mode 7 row
// names an image without having a domain for it and must still succeed.
TEST_F(DomainProduction, OnlyModesTwentyOneAndTwentyFiveNeedACdromDomain) {
    struct Case {
        const char* name;
        TDomainLayout layout;
        std::string image;
        int reported;
        uint16_t error;
    } cases[] = {
        {"mode 21 without one", layoutOf(21, {{1, 5, kHiddenRequest}, {2, 6, 0}}), "cd.iso", 0x00F4, 3087},
        {"mode 25 without one", layoutOf(25, {{1, 5, kHiddenRequest}, {2, 6, 0}}), "cd.iso", 0x00F4, 3087},
        {"mode 21 without an image", layoutOf(21, {{1, 5, kHiddenRequest}, {2, 6, 0}, {3, 10, 4096}}), "", 0x14F3,
         3156},
        {"mode 7 without one", modeSeven(), "cd.iso", 0, 0},
        {"mode 21 with one", layoutOf(21, {{1, 5, kHiddenRequest}, {2, 6, 0}, {3, 10, 4096}}), "cd.iso", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string image(3000, 'C');
        writeFile("cd.iso", image);
        ParameterData.CdromImage = c.image;
        const int result = run(c.layout);
        // TestItem can still name a step after a good run, so success is compared as plain 0.
        EXPECT_EQ(result == 0 ? 0 : reported(result), c.reported);
        EXPECT_EQ(slot().ErrCode, c.error);
        if (c.reported != 0) continue;
        uint8_t cd = 0;
        // Tells the successful rows apart: mode 7 has no such domain and nothing to read back,
        // while mode 21 goes on with the index found.
        if (sequencer().FindDomain(1, 3, &cd) != 0) continue;
        // The 3000-byte image fills six sectors, 3072 bytes, of which only the image's own bytes
        // are compared.
        std::vector<uint8_t> sectors(3072);
        ASSERT_EQ(NT_ReadWrite(letter(), sequencer().ConfigTable.DomainStarts[cd], 6, sectors.data(), 1, 1, 0), 0);
        EXPECT_EQ(std::string(sectors.begin(), sectors.begin() + 3000), image);
    }
}

// Layout mode 8: the private part behind the default password with its hint in security sector
// 5, the public part the rest of domain 1.
TEST_F(DomainProduction, LayoutModeEightOpensThePrivatePartWithTheDefaultPassword) {
    ParameterData.PrivacyVolumeLabel = "PRIVATE";
    ParameterData.VolumeLabel = "PUBLIC";
    ASSERT_EQ(run(modeEight(499968)), 0) << slot().ErrCode;
    const uint32_t size = sequencer().ConfigTable.DomainSizes[1];
    uint8_t words[proto::sec::kPasswordReplyLength];
    ASSERT_EQ(NT_SecReadPassword(letter(), 0, words), 0);
    // Bytes 4 to 7 of the reply hold the boundary with the lowest byte first: 20 A1 07 00 gives
    // 500000. The private part takes the sectors up to it and the public part the 499968 after it.
    // The last byte is widened to unsigned before its shift so that a set top bit stays out of a
    // sign.
    EXPECT_EQ(words[4] | words[5] << 8 | words[6] << 16 | uint32_t(words[7]) << 24, size - 499968);
    uint8_t hint[512];
    ASSERT_EQ(NT_SecReadSector(letter(), 5, 0, hint, sizeof hint), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hint), 8), "WQLB7395");
    const uint32_t start = sequencer().ConfigTable.DomainStarts[1];
    auto privatePart = volumeAt(sequencer().Media.PartitionStartOffset[1]);
    auto publicPart = volumeAt(sequencer().Media.PartitionStartOffset[2]);
    ASSERT_NE(privatePart, nullptr);
    ASSERT_NE(publicPart, nullptr);
    EXPECT_EQ(privatePart->info().label, "PRIVATE");
    EXPECT_EQ(publicPart->info().label, "PUBLIC");
    // A lower bound only, since the partition may start some way past the boundary but must not
    // reach into the private part.
    EXPECT_GE(sequencer().Media.PartitionStartOffset[2], start + size - 499968);
    EXPECT_TRUE(newPagesKept());
}

// The keyed customer file belongs to one customer's builds; its key is a setting without a
// default, so a build that reaches the branch without it fails there.
TEST_F(DomainProduction, TheCustomerFileNeedsTheCustomerKeySetting) {
    struct Case {
        const char* key;
        int reported;
        uint16_t error;
    } cases[] = {{nullptr, 0x00FB, 3151}, {"KEY1", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "no key");
        TearDown();
        SetUp();
        // The customer code and the environment variable outlive the fixture, so both are put back
        // right after the run, ahead of any assertion that could leave the test early.
        BuildInfo.CustomerCode = 0x5B;
        if (c.key) setenv("TXK461_CUSTOMERKEY", c.key, 1);
        ParameterData.LockPartition = 1;
        std::memcpy(ParameterData.DefaultPassword, "1234", 4);
        ParameterData.CdromImage = "cd.iso";
        ParameterData.CustomizeFile = "custom.bin";
        writeFile("cd.iso", std::string(2048, 'C'));
        const std::string data(2048, 'D');
        // The file begins with a four-byte mark that does not reach the drive: the sectors read
        // back hold only the data behind it.
        writeFile("custom.bin", "RQWE" + data);
        const int result = run(layoutOf(21, {{1, 5, kHiddenRequest}, {2, 6, 0}, {3, 10, 4096}}));
        unsetenv("TXK461_CUSTOMERKEY");
        BuildInfo.CustomerCode = 0x90;
        EXPECT_EQ(result == 0 ? 0 : reported(result), c.reported);
        EXPECT_EQ(slot().ErrCode, c.error);
        // The changed password got its hint record before the customer file.
        uint8_t hint[512];
        // Checked for the failing row too, because the missing key stops the run only after the
        // password and its hint are in place.
        ASSERT_EQ(NT_SecReadSector(letter(), 5, 0, hint, sizeof hint), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(hint), 8), "WQLB1234");
        if (!c.key) continue;
        // The setting's text fills the seven-byte key from the front, and zeros make up the rest.
        const uint8_t key[7] = {'K', 'E', 'Y', '1', 0, 0, 0};
        uint8_t back[2048];
        ASSERT_EQ(NT_SecReadKeyedSectors(letter(), 9, 4, key, back), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), sizeof back), data);
    }
}

// The whole test entry of a production run: the first step reads what the sequence needs from
// the drive, the sequence builds it, and the record written is the one in force.
TEST_F(DomainProduction, AWholeProductionRunBuildsTheDrive) {
    ParameterData.FC1 = 0x02;
    ParameterData.FC2 = proto::sec::kDomainFamilyCode;
    // Asks for far more public sectors than the drive has, so the first step must replace the
    // figure with one that fits.
    ParameterData.DomainLayout = modeEight(999999999);
    ParameterData.VolumeLabel = "PUBLIC";
    // Uses a sequencer of its own and enters through OnStart, so the layout comes from
    // ParameterData and not from prepare.
    COnStart s(0, 0);
    ASSERT_EQ(s.OnStart(&serialLock_, &keyLock_), 0) << slot().ErrCode;
    EXPECT_EQ(slot().ErrCode, 0);
    // Layout mode 8's rest of the drive is this drive's domain 1 less 2048 sectors, in units.
    const uint32_t size = s.ConfigTable.DomainSizes[1];
    // The division drops any part unit: with a size of 500000 and units of 1024, 497952 becomes
    // 486 * 1024 = 497664.
    EXPECT_EQ(s.Layout.DomainSectors[2], (size - 2048) / s.UnitSectors * s.UnitSectors);
    uint8_t page[kInfoPageLength];
    ASSERT_EQ(NT_ReadInfoBlock(letter(), proto::kPageIf2r, page), 0);
    TMatTable inForce;
    std::memcpy(&inForce, page, sizeof inForce);
    // The page holds the record in device byte order, so its fields can be compared only after the
    // swap.
    SwapConfigRecord(reinterpret_cast<uint8_t*>(&inForce));
    EXPECT_EQ(inForce.DomainSizes[1], size);
    EXPECT_EQ(inForce.HiddenIndex, kNoDomainIndex);
    EXPECT_EQ(slot().SerialText.substr(0, 4), "AB12");
    auto publicPart = volumeAt(s.Media.PartitionStartOffset[2]);
    ASSERT_NE(publicPart, nullptr);
    EXPECT_EQ(publicPart->info().label, "PUBLIC");
}

// The limit is outer * 125 / 64 - 2048: for 1000000 it is 1953125 - 2048 = 1951077, which passes,
// while one block fewer is below it.
TEST(PhysicalDriveCapacity, TheBlocksMustReachTheOuterSectorsScaled) {
    struct Case {
        uint32_t blocks;
        uint32_t outer;
        bool below;
    } cases[] = {
        {1000000 * 125 / 64 - 2048, 1000000, false},
        {1000000 * 125 / 64 - 2049, 1000000, true},
        // Outer sectors whose scaled value passes 32 bits must not wrap into a pass.
        {100000000, 0x80000000u, true},
        {0, 1000, false},
    };
    // In the third row a 32-bit product would wrap to 0x80000000, giving a limit near 33554432
    // that 100000000 blocks would meet. In the last row 1953 - 2048 is negative, and taken as
    // unsigned it would become a huge limit that reports zero blocks as below.
    for (const Case& c : cases) EXPECT_EQ(BelowPhysicalDriveCapacity(c.blocks, c.outer), c.below) << c.blocks;
}

}  // namespace
