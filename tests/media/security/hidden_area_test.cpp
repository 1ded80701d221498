// The hidden security area: the keystream, the key block, the area's layout on an emulated drive,
// the information header and the read-back checks.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "device/hidden_keystream.h"
#include "device/sector_io.h"
#include "media/hidden_security_data.h"
#include "media/rsa_keys.h"
#include "media/secure_session.h"
#include "tests/device/security/domain_drive_fixture.h"

namespace {

using domaintest::kLetter;
using Bytes = std::vector<uint8_t>;

// Reads two hex digits and skips one separator, hence the step of 3. The bound accepts text with
// or without a trailing separator, which lets the tables below be joined from several literals.
Bytes hexBytes(const std::string& text) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 3) bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Undoes the scrambling on a copy, taking the seed from the sector's last byte. It works because
// scrambling twice with one seed restores the data. Sectors that do not store their seed need
// scrambleSector with the seed given.
Bytes descrambled(const uint8_t* sector) {
    Bytes plain(sector, sector + 512);
    keystream::scrambleSector(plain.data(), plain[511]);
    return plain;
}

TEST(Keystream, NoSeedDegeneratesWithinASector) {
    for (int s = 0; s < 256; ++s) {
        uint16_t state = keystream::initial(static_cast<uint8_t>(s));
        std::set<uint16_t> seen{state};
        ASSERT_NE(state, 0) << s;
        for (uint32_t i = 0; i < proto::hidden::kKeystreamWarmUp + 512; ++i) {
            state = keystream::step(state);
            ASSERT_NE(state, 0) << s;
            // The next state depends on the current one alone, so a repeated state would make the
            // stream cycle from there on. The run covers the warm-up and one full sector.
            ASSERT_TRUE(seen.insert(state).second) << "seed " << s << " repeats at step " << i;
        }
    }
}

// Scrambles equal zero sectors so that the results differ by the seed alone: 0x10 and 0x11 agree,
// 0x12 does not.
TEST(Keystream, EqualNibblesShareTheirNeighboursStreamAndTwiceRestores) {
    Bytes zeros(512, 0), a = zeros, b = zeros, c = zeros;
    keystream::scrambleSector(a.data(), 0x10);
    keystream::scrambleSector(b.data(), 0x11);
    keystream::scrambleSector(c.data(), 0x12);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, zeros);
    Bytes text(512);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i * 31);
    Bytes twice = text;
    keystream::scrambleSector(twice.data(), 0x7E);
    keystream::scrambleSector(twice.data(), 0x7E);
    EXPECT_EQ(twice, text);
}

// The return value tells which argument was refused: 1 for the first slot, 2 for the second, 3 for
// the type. Type 4 is refused although types below and above it are accepted.
TEST(KeyBlock, RefusesSlotsAboveEightAndUnknownTypes) {
    THiddenSecurityData h;
    EXPECT_EQ(h.BuildKeyData(9, kHiddenNoSlot, 0), 1);
    EXPECT_EQ(h.BuildKeyData(kHiddenNoSlot, 9, 0), 2);
    EXPECT_EQ(h.BuildKeyData(kHiddenNoSlot, 1, 4), 3);
    for (uint8_t type : {0, 2, 3, 14, 15}) EXPECT_EQ(h.BuildKeyData(kHiddenNoSlot, 1, type), 0) << int(type);
}

TEST(KeyBlock, HoldsEachSectorsContentScrambledWithItsSeed) {
    THiddenSecurityData h;
    h.SeedRandom(7);
    // The key and random fields are inputs of BuildKeyData, so they get recognisable values before
    // the build.
    for (size_t i = 0; i < sizeof h.DeviceKey; ++i) h.DeviceKey[i] = static_cast<uint8_t>(i + 1);
    for (size_t i = 0; i < sizeof h.DeviceRandom; ++i) h.DeviceRandom[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(h.BuildKeyData(kHiddenNoSlot, 1, 3), 0);
    std::set<uint8_t> seeds;
    for (int s = 0; s < 32; ++s) {
        const Bytes plain = descrambled(h.KeyBlock + s * 512);
        seeds.insert(h.KeyBlock[s * 512 + 511]);
        EXPECT_EQ(plain[510], 0x88) << s;
        // Sectors 16, 17, 18 and 26 carry content and are checked one by one below. The others
        // must be zero up to the marker, except for the 3 at offset 409 of sector 1, equal to the
        // type passed in.
        if (s < 16 || (s >= 19 && s != 26)) {
            Bytes expected(510, 0);
            if (s == 1) expected[409] = 3;
            EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 510), expected) << s;
        }
    }
    // The seeds are random bytes and may coincide, so the test asks for more than 8 different ones
    // and not for 32.
    EXPECT_GT(seeds.size(), 8u) << "each sector has a seed of its own";
    const Bytes hid = descrambled(h.KeyBlock + 16 * 512);
    EXPECT_EQ(Bytes(hid.begin(), hid.begin() + 114),
              hexBytes("05 0C 09 01 A1 01 05 09 19 00 29 01 15 00 25 01 75 01 95 08 81 02 05 0C 0B 01 00 00 FF 15 00 25 "
                       "50 75 08 95 01 81 22 0B 01 00 00 FE 15 80 25 7F 75 08 95 3B 81 2E 0B 01 00 00 FD 15 80 25 7F 75 "
                       "08 95 01 81 2E 05 08 19 01 29 08 15 00 25 01 75 01 95 08 91 02 09 E0 15 00 25 7F 75 08 95 01 91 "
                       "2E 05 08 19 01 29 3C 15 80 25 7F 75 08 95 3C 91 02 C0 "));
    const Bytes record = descrambled(h.KeyBlock + 17 * 512);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 125),
              hexBytes("03 00 01 00 27 00 7D 00 00 00 03 7D 0D 00 01 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 7D "
                       "0D 00 01 00 00 00 00 04 00 01 00 0B 00 03 03 01 02 03 06 00 01 00 08 00 01 00 08 00 03 00 09 00 "
                       "00 00 00 0A 00 01 00 0C 00 02 00 00 00 01 00 0C 00 01 00 0A 00 00 00 00 00 0E 00 01 00 06 00 10 "
                       "00 01 00 06 00 13 00 01 00 12 00 12 00 00 00 00 00 00 00 00 00 00 00 14 00 01 00 06 00 "));
    const Bytes key = descrambled(h.KeyBlock + 18 * 512);
    EXPECT_EQ(std::memcmp(key.data(), h.DeviceKey, 192), 0);
    const Bytes random = descrambled(h.KeyBlock + 26 * 512);
    EXPECT_EQ(std::memcmp(random.data(), h.DeviceRandom, 16), 0);
}

TEST(KeyBlock, TheBuildersOwnGeneratorRepeatsUnderOneSeed) {
    THiddenSecurityData a, b;
    a.SeedRandom(42);
    b.SeedRandom(42);
    ASSERT_EQ(a.BuildKeyData(kHiddenNoSlot, kHiddenNoSlot, 0), 0);
    ASSERT_EQ(b.BuildKeyData(kHiddenNoSlot, kHiddenNoSlot, 0), 0);
    EXPECT_EQ(std::memcmp(a.KeyBlock, b.KeyBlock, sizeof a.KeyBlock), 0);
    b.SeedRandom(43);
    ASSERT_EQ(b.BuildKeyData(kHiddenNoSlot, kHiddenNoSlot, 0), 0);
    // The same object is built again with another seed, so the change in the block comes from the
    // generator.
    EXPECT_NE(std::memcmp(a.KeyBlock, b.KeyBlock, sizeof a.KeyBlock), 0);
}

// Runs the builder against the emulated drive and looks at the result from two sides: the command
// log shows which sectors were written in which order, and reading the flash shows what they hold.
// Tests clear the log before the call they examine, since it also keeps earlier commands.
class HiddenAreaTest : public domaintest::DomainDrive {
protected:
    // The vendor writes of the log: first sector and count.
    std::vector<std::pair<uint32_t, uint32_t>> writes() {
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        // The command block holds the first sector big-endian at byte 2 and the count at byte 7.
        for (const emu::LogEntry& e : sent())
            if (e.cdb[0] == proto::kOpVendor && e.cdb[1] == proto::kSubVendorWrite)
                runs.push_back({big32(e.cdb.data() + 2), big16(e.cdb.data() + 7)});
        return runs;
    }
    // Returns the sector as stored, still scrambled. A failed read marks the test as failed but
    // does not stop it, so the buffer is returned even then.
    Bytes flash(uint32_t sector) {
        Bytes data(512);
        EXPECT_EQ(NT_ReadWrite(kLetter, sector, 1, data.data(), 1, 1, 0), 0);
        return data;
    }
    THiddenSecurityData builder;
};

TEST_F(HiddenAreaTest, FillersFollowTheKeyBlockAndPaddingFillsTheUnit) {
    drive().clearLog();
    ASSERT_EQ(builder.DevDoWriteHiddenSecurityArea(kLetter, 64, kHiddenNoSlot, kHiddenNoSlot, 0, 256), 0);
    // With n = 64 the key block takes 0 to 31, the two fillers start at 32 and 96, and the padding
    // runs from 160 to the unit's end at 256, 96 sectors.
    EXPECT_EQ(writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 32}, {32, 64}, {96, 64}, {160, 96}}));
    const Bytes a = descrambled(flash(40).data());
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 510), Bytes(510, 0xFF));
    EXPECT_EQ(a[510], 0x88);
    // The second filler stores no seed in the sector: its index within the area, 5 here, is the
    // seed, and all 512 bytes come back as zero. Seed 6 must fail, which shows that the index
    // matters.
    Bytes b = flash(96 + 5);
    keystream::scrambleSector(b.data(), 5);
    EXPECT_EQ(b, Bytes(512, 0));
    Bytes wrongSeed = flash(96 + 5);
    keystream::scrambleSector(wrongSeed.data(), 6);
    EXPECT_NE(wrongSeed, Bytes(512, 0));

    drive().clearLog();
    ASSERT_EQ(builder.DevDoWriteHiddenSecurityArea(kLetter, 112, kHiddenNoSlot, kHiddenNoSlot, 0, 256), 0);
    EXPECT_EQ(writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 32}, {32, 112}, {144, 112}}))
        << "2n + 32 = 256: no padding";
}

TEST_F(HiddenAreaTest, RefusedSlotsAndTypesWriteNothing) {
    const struct {
        uint8_t slotA, slotB, type;
    } cases[] = {{9, kHiddenNoSlot, 0}, {kHiddenNoSlot, 9, 0}, {kHiddenNoSlot, 1, 4}};
    for (const auto& c : cases) {
        drive().clearLog();
        // The three separate codes of BuildKeyData become one result here, and the empty log
        // proves that the refusal came before the first command.
        EXPECT_EQ(builder.DevDoWriteHiddenSecurityArea(kLetter, 64, c.slotA, c.slotB, c.type, 256), 1);
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(HiddenAreaTest, AReadBackThatDiffersNamesItsArea) {
    for (int area = 0; area < 3; ++area) {
        emu::Fault f;
        f.kind = emu::FaultKind::kFlipBits;
        f.opcode = proto::kOpVendor;
        f.subcode = proto::kSubVendorRead;
        // The read-backs come in the order key block, first filler, second filler, so the nth read
        // selects the area and the result is 9, 10 or 11.
        f.nth = area + 1;
        // Byte 700 lies in the second sector of the transfer, so a compare of the first sector
        // alone would miss it.
        f.flipOffset = 700;
        drive().addFault(f);
        EXPECT_EQ(builder.DevDoWriteHiddenSecurityArea(kLetter, 64, kHiddenNoSlot, kHiddenNoSlot, 0, 256), 9 + area);
        // Removed in each round, so that an earlier fault cannot affect the count of the next.
        drive().clearFaults();
    }
    emu::Fault write;
    write.opcode = proto::kOpVendor;
    write.subcode = proto::kSubVendorWrite;
    write.times = 0;
    drive().addFault(write);
    EXPECT_EQ(builder.DevDoWriteHiddenSecurityArea(kLetter, 64, kHiddenNoSlot, kHiddenNoSlot, 0, 256), 2);
}

TEST_F(HiddenAreaTest, HeaderHalvesDescrambleToThePageAndTheRecord) {
    // The work buffer starts with 0xAA, so leftovers from it would show up in the sectors.
    Bytes block(1024), work(1024, 0xAA);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    ASSERT_EQ(builder.DevWriteHiddenSecurityHeader(kLetter, block.data(), work.data()), 0);
    const Bytes info = descrambled(flash(19).data()), record = descrambled(flash(20).data());
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 510), Bytes(block.begin(), block.begin() + 510));
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 509), Bytes(block.begin() + 512, block.begin() + 1021));
    // The block's last byte moves to 509, ahead of the marker and seed positions. With this
    // pattern it is 0xFC, while block[1021], which would come next in order, is 0xEE.
    EXPECT_EQ(record[509], block[1023]);
    emu::Fault write;
    write.opcode = proto::kOpVendor;
    write.subcode = proto::kSubVendorWrite;
    write.times = 0;
    drive().addFault(write);
    EXPECT_EQ(builder.DevWriteHiddenSecurityHeader(kLetter, block.data(), work.data()), 4);
}

// The key the builder stores is the one the drive proves in a session.
TEST_F(HiddenAreaTest, TheStoredDeviceKeyOpensASession) {
    uint8_t exponent[64];
    ASSERT_TRUE(HostPublicExponent(exponent));
    // Fills the 192 bytes of DeviceKey as three parts of 64, the size of a 512-bit number. It has
    // to run before the area is written, because the build copies the key into the block.
    ASSERT_EQ(RSA_MakeKey(builder.DeviceKey, builder.DeviceKey + 64, builder.DeviceKey + 128, 512, exponent), 0);
    ASSERT_EQ(builder.DevDoWriteHiddenSecurityArea(kLetter, 64, kHiddenNoSlot, kHiddenNoSlot, 0, 256), 0);
    uint8_t key[16];
    plat::RecursiveLock lock;
    ASSERT_EQ(OpenSecureSession(kLetter, 0, key, 0, 0, &lock), 0);
    // Both ends must arrive at the same 16 bytes, which a successful return alone would not show.
    EXPECT_EQ(std::memcmp(key, drive().sessionKey().data(), 16), 0);
}

}  // namespace
