// The security-area sequences against an emulated domain drive: slots, keys, security sectors,
// keyed sectors and the write-protect flag.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/sector_io.h"
#include "device/standard_commands.h"
#include "device/security_commands.h"
#include "device/security_sequences.h"
#include "tests/device/security/domain_drive_fixture.h"

namespace {

using namespace domaintest;

// Writes the text without its terminator into a zeroed 16-byte key, so "1111" becomes four
// characters and twelve zero bytes. The whole text is copied, so it may have 16 characters at
// most.
void key16(const char* text, uint8_t* key) {
    std::memset(key, 0, 16);
    std::memcpy(key, text, std::strlen(text));
}

// Byte i is seed + 7 * i modulo 256: seed 3 gives 3, 10, 17 and so on. Since 7 is odd, no value
// comes back within 256 bytes, so a shifted or misplaced byte shows up in a comparison.
std::vector<uint8_t> patterned(uint8_t seed) {
    std::vector<uint8_t> sector(512);
    for (size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(seed + i * 7);
    return sector;
}

class SecuritySequencesTest : public DomainDrive {};

TEST_F(SecuritySequencesTest, PasswordThenMatchingKeyOpensTheSlotUntilTheNextPlug) {
    ASSERT_EQ(SetSlotPassword(kLetter, 0, 1234, "7395", kDomainOneSize), 0);
    uint8_t key[16];
    key16("1111", key);
    // Result 5 is the answer to a key that does not fit. The slot stays usable after it, as the
    // right key opens it on the next call.
    EXPECT_EQ(SetSlotKey(kLetter, 0, key), 5);
    key16("7395", key);
    EXPECT_EQ(SetSlotKey(kLetter, 0, key), 0);
    // The virtual clock adds up all pauses since the test began, so this total includes the
    // refused attempt as well as the successful one.
    EXPECT_EQ(clock_.sleptMs(), 400u);

    uint8_t words[16];
    ASSERT_EQ(NT_SecReadPassword(kLetter, 0, words), 0);
    // The record is read as little-endian words: the size at offset 0, the caller's value at 4,
    // and at 8 the open state, which is 1 after a matching key and 0 after a plug.
    EXPECT_EQ(little32(words), kDomainOneSize);
    EXPECT_EQ(little32(words + 4), 1234u);
    EXPECT_EQ(little32(words + 8), 1u);
    drive().replug();
    ASSERT_EQ(NT_SecReadPassword(kLetter, 0, words), 0);
    EXPECT_EQ(little32(words + 8), 0u);
    EXPECT_EQ(little32(words + 4), 1234u) << "the password record survives the plug";
}

TEST_F(SecuritySequencesTest, SlotPasswordChecksEachWordOfTheReadBack) {
    // The size the caller expects is compared with the one the drive reports for the slot; one
    // sector too many is enough for result 4.
    EXPECT_EQ(SetSlotPassword(kLetter, 0, 5, "pw", kDomainOneSize + 1), 4);
    EXPECT_EQ(SetSlotPassword(kLetter, 1, 5, "pw", 1), 4) << "other slots report size 0";
    // Flips one bit of the next 0xA0 answer, the read-back. Offset 4 lies in the value word and
    // gives 5, offset 12 lies in the fourth word and gives 6, so a caller can tell which word
    // differed.
    flipNext(0xA0, 4, 0x01);
    EXPECT_EQ(SetSlotPassword(kLetter, 0, 5, "pw", kDomainOneSize), 5);
    flipNext(0xA0, 12, 0x01);
    EXPECT_EQ(SetSlotPassword(kLetter, 0, 5, "pw", kDomainOneSize), 6);
    // A refused command has results of its own, below those of the comparisons: 2 for the 0xA2
    // that stores the record, 3 for the 0xA0 that reads it back.
    failNext(0xA2);
    EXPECT_EQ(SetSlotPassword(kLetter, 0, 5, "pw", kDomainOneSize), 2);
    failNext(0xA0);
    EXPECT_EQ(SetSlotPassword(kLetter, 0, 5, "pw", kDomainOneSize), 3);
}

TEST_F(SecuritySequencesTest, SlotKeyNamesTheCommandThatFailed) {
    uint8_t key[16] = {};
    const struct {
        uint8_t sub;
        int result;
    } cases[] = {{0xA4, 2}, {0x00, 3}, {0xA0, 4}};
    for (const auto& c : cases) {
        failNext(c.sub);
        EXPECT_EQ(SetSlotKey(kLetter, 8, key), c.result) << int(c.sub);
    }
}

TEST_F(SecuritySequencesTest, SecuritySectorsRoundTripInsideTheHiddenRequestSectorsOnly) {
    const std::vector<uint8_t> data = patterned(3);
    // Indexes run from 0 to kHiddenSectors - 1. The last one is accepted, and the next one is
    // refused with 2, the result of a failed write.
    EXPECT_EQ(WriteVerifySecSector(kLetter, kHiddenSectors - 1, data.data()), 0);
    EXPECT_EQ(WriteVerifySecSector(kLetter, kHiddenSectors, data.data()), 2);
    // Security sector k is flash sector 32 + k.
    std::vector<uint8_t> flash(512);
    ASSERT_EQ(NT_ReadWrite(kLetter, 32 + kHiddenSectors - 1, 1, flash.data(), 1, 1, 0), 0);
    EXPECT_EQ(flash, data);
    // 0x61 reads the sector back for the comparison: a single differing bit gives 4, while a read
    // that fails gives 3.
    flipNext(0x61, 100, 0x10);
    EXPECT_EQ(WriteVerifySecSector(kLetter, 0, data.data()), 4);
    failNext(0x61);
    EXPECT_EQ(WriteVerifySecSector(kLetter, 0, data.data()), 3);
}

TEST_F(SecuritySequencesTest, ArmedKeyedSectorsMoveOnlyWithTheirKey) {
    // The keys differ in their last byte only, so a comparison that stopped before the seventh
    // byte would let the wrong one through.
    const uint8_t key[7] = {1, 2, 3, 4, 5, 6, 7}, other[7] = {1, 2, 3, 4, 5, 6, 8};
    std::vector<uint8_t> data = patterned(9), back(2 * 512);
    // The pattern fills the first sector and 0x5A the second, so swapped or repeated sectors
    // cannot pass for the right data.
    data.resize(2 * 512, 0x5A);
    // This write has to come before the sectors are armed: until then any key is taken. It also
    // stores the data that the read with the right key is compared with further down.
    ASSERT_EQ(NT_SecWriteKeyedSectors(kLetter, 4, 2, other, data.data()), 0) << "not armed yet";
    ASSERT_EQ(NT_SecKeyed6465Sectors(kLetter, 4, 2, key), 0);
    EXPECT_EQ(NT_SecWriteKeyedSectors(kLetter, 4, 2, other, data.data()), 2);
    EXPECT_EQ(NT_SecReadKeyedSectors(kLetter, 4, 2, other, back.data()), 2);
    ASSERT_EQ(NT_SecReadKeyedSectors(kLetter, 4, 2, key, back.data()), 0);
    EXPECT_EQ(back, data);
    // kHiddenSectors is the first sector past the range and is refused with 2. A failing 0x65
    // gives 3, so the two cases can be told apart.
    EXPECT_EQ(NT_SecKeyed6465Sectors(kLetter, kHiddenSectors, 1, key), 2);
    failNext(0x65);
    EXPECT_EQ(NT_SecKeyed6465Sectors(kLetter, 4, 1, key), 3);
}

TEST_F(SecuritySequencesTest, InfoFlagFollowsTheWriteProtectThatFF25Sets) {
    // Two LUNs (mode 07), so that information byte 11 is LUN 1's flags.
    drive().adjust([](emu::DriveState& s) {
        // The page is replaced as a whole: apart from the signature and the mode, every byte is
        // zero.
        emu::Page info{};
        std::memcpy(info.data() + proto::info::kSignature, proto::kSignature, proto::kSignatureLength);
        info[proto::info::kMode] = 0x07;
        s.pages[proto::kPageInfo] = info;
    });
    drive().replug();
    // The second argument is the flag state the caller expects, not a LUN: 0 means it matches, 2
    // that it differs. Before the protection is set, expecting 0 matches and expecting 1 does not;
    // afterwards it is the other way round.
    EXPECT_EQ(CheckSecInfoFlag(kLetter, 0), 0);
    EXPECT_EQ(CheckSecInfoFlag(kLetter, 1), 2);
    ASSERT_EQ(NT_SecWrite25(kLetter, 1, 2, 1), 0);
    EXPECT_EQ(CheckSecInfoFlag(kLetter, 1), 0);
    EXPECT_EQ(CheckSecInfoFlag(kLetter, 0), 2);
    uint8_t info[65];
    ASSERT_EQ(NT_SecReadInfo(kLetter, info), 0);
    EXPECT_EQ(info[0], 2);
    EXPECT_EQ(info[1], 2);
    EXPECT_EQ(little32(info + 9 + 4), 32768u) << "LUN 1 shows the first area";
    // Writes to the protected LUN answer DATA PROTECT; the other LUN still takes them.
    std::vector<uint8_t> sector(512);
    EXPECT_NE(NT_ReadWrite('E', 0, 1, sector.data(), 0, 0, 0), 0);
    EXPECT_EQ(NT_ReadWrite('D', 0, 1, sector.data(), 0, 0, 0), 0);
    ASSERT_EQ(NT_SecWrite25(kLetter, 1, 2, 0), 0);
    EXPECT_EQ(CheckSecInfoFlag(kLetter, 0), 0);
    // A failed information read gives 1, so it is not mistaken for the 2 of a flag that differs.
    failNext(0x21);
    EXPECT_EQ(CheckSecInfoFlag(kLetter, 0), 1);
}

TEST_F(SecuritySequencesTest, DefaultPasswordGoesToSlotZeroWithTheDeviceSize) {
    EXPECT_EQ(SetDefaultSecPassword(kLetter), 0);
    uint8_t words[16];
    ASSERT_EQ(NT_SecReadPassword(kLetter, 0, words), 0);
    // The value word holds the device size here, where SetSlotPassword stores a number chosen by
    // its caller.
    EXPECT_EQ(little32(words + 4), kDomainOneSize);
    uint8_t key[16];
    key16("7395", key);
    EXPECT_EQ(SetSlotKey(kLetter, 0, key), 0);
    EXPECT_EQ(SetDefaultSecPassword(kLetter), 3) << "slot 0 already holds a value";
}

TEST_F(SecuritySequencesTest, SlotsAndKeysSurviveReopeningTheFolder) {
    // Result 4 is expected: the size comparison fails only after the record has been written, so
    // the value 77 and the password are in the slot all the same and can be looked for after the
    // reopening.
    ASSERT_EQ(SetSlotPassword(kLetter, 2, 77, "abc", 0xFFFFFFFF) , 4);
    const uint8_t key[7] = {7, 7, 7, 7, 7, 7, 7};
    ASSERT_EQ(NT_SecKeyed6465Sectors(kLetter, 1, 1, key), 0);
    ASSERT_EQ(NT_SecWrite25(kLetter, 0, 2, 1), 0);
    const std::string folder = (dir_ / "drives").string();
    // The backend is removed before the folder is opened again, so what is checked comes from the
    // stored files and not from the drive that was in use.
    plat::storage::installBackend(nullptr);
    auto reopened = emu::Drive::open(folder, 0);
    ASSERT_TRUE(reopened);
    const emu::SecurityState& s = reopened->state().security;
    EXPECT_EQ(s.slots[2].value, 77u);
    // Building the string from a pointer stops at the first zero byte, so this also needs the
    // password to be followed by zero in its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.slots[2].password.data())), "abc");
    ASSERT_EQ(s.sectorKeys.count(1), 1u);
    EXPECT_TRUE(s.sectorKeys.at(1).armed);
    EXPECT_EQ(s.lunWriteProtect, 1);
}

// Uses no domain drive fixture, since the point is a drive without the security commands. The
// refusal shows as -2, and the sense data fetched next gives the reason: key 5 in the low four
// bits of byte 2 is ILLEGAL REQUEST, and code 0x20 in byte 12 is an invalid operation code.
TEST(PlainDrive, AnswersSecurityCommandsWithIllegalRequest) {
    txktest::TempFolder dir;
    plat::storage::installBackend(std::make_unique<emu::EmulatorBackend>(dir.file("drives"), 1));
    uint8_t table[512];
    EXPECT_EQ(NT_SecReadTable(kLetter, 12, table, 512), -2);
    uint8_t sense[18] = {};
    ASSERT_EQ(NT_RequestSense(kLetter, sense), 0);
    EXPECT_EQ(sense[2] & 0x0F, 0x05);
    EXPECT_EQ(sense[12], 0x20);
    // The backend keeps its drives in the temporary folder, so it is removed before the folder's
    // object goes out of scope.
    plat::storage::installBackend(nullptr);
}

}  // namespace
