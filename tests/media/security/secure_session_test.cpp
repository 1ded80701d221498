// The secure session against an emulated domain drive that holds its key in hidden sector 18.
#include <gtest/gtest.h>
#include <stdlib.h>   // setenv

#include <array>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include "device/hidden_keystream.h"
#include "device/sector_io.h"
#include "media/rsa_keys.h"
#include "media/secure_session.h"
#include "platform/sys/debug.h"
#include "tests/device/security/domain_drive_fixture.h"

namespace {

using domaintest::kLetter;
namespace sec = proto::sec;

struct Key {
    uint8_t n[64] = {}, e[64] = {}, d[64] = {};
};

Key makeKey() {
    Key k;
    uint8_t exponent[64];
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // one. If a step fails, the caller still gets a Key, whose arrays start as zeros.
    EXPECT_TRUE(HostPublicExponent(exponent));
    EXPECT_EQ(RSA_MakeKey(k.n, k.e, k.d, 512, exponent), 0);
    return k;
}

// Hidden sector 18 as the builder writes it: n, e, d, the mark, scrambled with a seed.
void storeDeviceKey(uint8_t letter, const Key& k, uint8_t seed = 0x3D) {
    uint8_t sector[512] = {};
    std::memcpy(sector, k.n, 64);
    std::memcpy(sector + 64, k.e, 64);
    std::memcpy(sector + 128, k.d, 64);
    // The mark goes in before scrambling, since a reader finds it only after descrambling. The
    // seed goes in afterwards, so that it stays readable: it is needed to descramble the rest.
    sector[proto::hidden::kMarkByte] = proto::hidden::kMark;
    keystream::scrambleSector(sector, seed);
    sector[proto::hidden::kSeedByte] = seed;
    // The 0 after the buffer writes, a 1 there reads. A failing ASSERT leaves only this helper;
    // the calling test goes on.
    ASSERT_EQ(NT_ReadWrite(letter, proto::hidden::kDeviceKeySector, 1, sector, 0, 1, 0), 0);
}

std::string hexOf(const uint8_t* littleEndian) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Starts at byte 63 because the text has the most significant digit first while the arrays are
    // little-endian. A top byte of 0xA5 gives a text starting with A5, 128 digits in all.
    for (int i = 63; i >= 0; --i) {
        text += digits[littleEndian[i] >> 4];
        text += digits[littleEndian[i] & 15];
    }
    return text;
}

class SecureSessionTest : public domaintest::DomainDrive {
protected:
    void SetUp() override {
        DomainDrive::SetUp();
        deviceKey = makeKey();
        storeDeviceKey(kLetter, deviceKey);
        // Cleared last, so that steps() and sent() see only what the test itself sends.
        drive().clearLog();
    }
    // Sub-operations of the FF commands sent, in order.
    std::vector<uint8_t> steps() {
        std::vector<uint8_t> subs;
        for (const emu::LogEntry& e : sentSecurity()) subs.push_back(e.cdb[1]);
        return subs;
    }
    // Looks at everything since the log was last cleared, so a test that opens several sessions
    // has to clear it before asking about the latest one.
    bool sent(uint8_t sub) {
        for (uint8_t s : steps())
            if (s == sub) return true;
        return false;
    }
    Key deviceKey;
    plat::RecursiveLock keyLock;
};

TEST_F(SecureSessionTest, BothSidesDeriveTheSameSessionKey) {
    uint8_t key[16];
    ASSERT_EQ(OpenSecureSession(kLetter, 0, key, 0, 0, &keyLock), 0);
    const auto deviceSide = drive().sessionKey();
    EXPECT_EQ(std::memcmp(key, deviceSide.data(), 16), 0);
    EXPECT_NE(deviceSide, (std::array<uint8_t, 16>{}));
    // Checked before the second session adds its own commands. With type 0 the exchange ends at
    // 0x88 and the type steps 0x8B and 0x8A do not follow.
    EXPECT_EQ(steps(), (std::vector<uint8_t>{0xE2, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}));
    uint8_t second[16];
    ASSERT_EQ(OpenSecureSession(kLetter, 0, second, 0, 0, &keyLock), 0);
    EXPECT_NE(std::memcmp(key, second, 16), 0) << "fresh randoms every session";
}

TEST_F(SecureSessionTest, TypeStepsSetAndCheckTypeAndB) {
    uint8_t key[16];
    ASSERT_EQ(OpenSecureSession(kLetter, 0, key, 2, 5, &keyLock), 0);
    auto log = sentSecurity();
    // Without this guard, size() - 2 would wrap round on a shorter log and index far outside it.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].cdb[1], 0x8B);
    EXPECT_EQ(log[log.size() - 2].cdb[3], 5);
    EXPECT_EQ(log[log.size() - 2].cdb[4], 2);
    EXPECT_EQ(log.back().cdb[1], 0x8A);
    // A reply of 05 02 instead of 02 05.
    flipNext(0x8A, 0, 0x07);
    // 0x02 ^ 0x07 is 0x05 and 0x05 ^ 0x07 is 0x02, so the two bytes trade places. Both values are
    // still in the reply, and only a check of each position can notice.
    flipNext(0x8A, 1, 0x07);
    EXPECT_EQ(OpenSecureSession(kLetter, 0, key, 2, 5, &keyLock), 138);
    EXPECT_EQ(std::memcmp(key, std::array<uint8_t, 16>{}.data(), 16), 0) << "no key on failure";
    failNext(0x8B);
    EXPECT_EQ(OpenSecureSession(kLetter, 0, key, 3, 1, &keyLock), 139);
    // The sessions above sent 0x8B, which would make the check below fail.
    drive().clearLog();
    ASSERT_EQ(OpenSecureSession(kLetter, 0, key, 1, 5, &keyLock), 0);
    EXPECT_FALSE(sent(0x8B)) << "type 1 has no type steps";
}

TEST_F(SecureSessionTest, ACorruptedKeySectorFailsTheOpeningStep) {
    uint8_t sector[512];
    ASSERT_EQ(NT_ReadWrite(kLetter, 18, 1, sector, 1, 1, 0), 0);
    sector[510] ^= 0x40;   // descrambles without the mark
    ASSERT_EQ(NT_ReadWrite(kLetter, 18, 1, sector, 0, 1, 0), 0);
    uint8_t key[16];
    EXPECT_EQ(OpenSecureSession(kLetter, 0, key, 0, 0, &keyLock), 128);
}

// A device that cannot prove its key gets no host secret: nothing after FF 84 is sent.
TEST_F(SecureSessionTest, AWrongDeviceAnswerFailsBeforeAnyHostSecret) {
    flipNext(0x84, 17, 0x10);
    uint8_t key[16];
    // 132 is 0x84, the step whose reply was altered.
    EXPECT_EQ(OpenSecureSession(kLetter, 0, key, 0, 0, &keyLock), 132);
    EXPECT_FALSE(sent(0x86));
    EXPECT_FALSE(sent(0x87));
}

// With exponent 1 the transform returns its input unchanged, and with 0 it gives 1 for any input.
// An even exponent has no matching private one, and the product of two odd primes is never even.
// The host must stop at 0x81 (129), before 0x82.
TEST_F(SecureSessionTest, ADeviceKeyThatCannotBeOneIsRefusedBeforeTheHostKeyGoesOut) {
    const struct {
        const char* what;
        uint8_t exponent;
        bool evenModulus;
    } cases[] = {{"exponent 1", 1, false}, {"exponent 0", 0, false}, {"even exponent", 4, false},
                 {"even modulus", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy of the good key each time, so that one case does not carry its damage into
        // the next.
        Key k = deviceKey;
        std::memset(k.e, 0, 64);
        k.e[0] = c.exponent;
        // Clearing the lowest bit makes the odd modulus one smaller and leaves its size alone.
        // Exponent 3 in this case passes the other checks, so the modulus alone causes the
        // refusal.
        if (c.evenModulus) k.n[0] &= 0xFE;
        storeDeviceKey(kLetter, k);
        drive().clearLog();
        uint8_t key[16];
        EXPECT_EQ(OpenSecureSession(kLetter, 0, key, 0, 0, &keyLock), 129);
        EXPECT_FALSE(sent(0x82));
    }
}

// A result is the sub-operation's own number in decimal, 0x80 = 128 up to 0x88 = 136; only 0xE2,
// which comes before the exchange, reports 3. Each round also shows that a new session gets as far
// as the next step after a failed one.
TEST_F(SecureSessionTest, EachExchangeStepReportsItsNumber) {
    const struct {
        uint8_t sub;
        int result;
    } cases[] = {{0xE2, 3}, {0x80, 128}, {0x81, 129}, {0x82, 130}, {0x83, 131}, {0x84, 132},
                 {0x85, 133}, {0x86, 134}, {0x87, 135}, {0x88, 136}};
    for (const auto& c : cases) {
        failNext(c.sub);
        uint8_t key[16];
        EXPECT_EQ(OpenSecureSession(kLetter, 0, key, 0, 0, &keyLock), c.result) << int(c.sub);
    }
    EXPECT_EQ(OpenSecureSession(kLetter, 0, nullptr, 0, 0, &keyLock), 1);
}

TEST_F(SecureSessionTest, FixedModeNeedsTheHostKeySettingAndSendsTheTestMessage) {
    uint8_t key[16];
    // Cleared first, so that settings in the environment of the test run cannot supply a host key.
    unsetenv("TXK461_HOSTKEYMODULUS");
    unsetenv("TXK461_HOSTKEYPRIVATEEXPONENT");
    EXPECT_EQ(OpenSecureSession(kLetter, 1, key, 0, 0, &keyLock), 2);
    EXPECT_TRUE(sentSecurity().empty());

    const Key host = makeKey();
    setenv("TXK461_HOSTKEYMODULUS", hexOf(host.n).c_str(), 1);
    setenv("TXK461_HOSTKEYPRIVATEEXPONENT", hexOf(host.d).c_str(), 1);
    ASSERT_EQ(OpenSecureSession(kLetter, 1, key, 0, 0, &keyLock), 0);
    unsetenv("TXK461_HOSTKEYMODULUS");
    unsetenv("TXK461_HOSTKEYPRIVATEEXPONENT");
    // HR is zero: the key is the device random itself, which only the device knew.
    EXPECT_EQ(std::memcmp(key, drive().sessionKey().data(), 16), 0);
    EXPECT_FALSE(sent(0xE2)) << "the challenge is the fixed test message";
}

// Debug lines never carry a key byte: neither the session key nor the host's private key.
TEST_F(SecureSessionTest, DebugLinesCarryNoKey) {
    std::vector<std::string> lines;
    plat::setDebugEnabled(true);
    plat::installDebugSink([&](const std::string& line) { lines.push_back(line); });
    // Made with the sink already installed, so key making is covered by the check on the lines
    // too.
    const Key host = makeKey();
    setenv("TXK461_HOSTKEYMODULUS", hexOf(host.n).c_str(), 1);
    setenv("TXK461_HOSTKEYPRIVATEEXPONENT", hexOf(host.d).c_str(), 1);
    uint8_t key[16];
    const int result = OpenSecureSession(kLetter, 1, key, 2, 5, &keyLock);
    unsetenv("TXK461_HOSTKEYMODULUS");
    unsetenv("TXK461_HOSTKEYPRIVATEEXPONENT");
    plat::installDebugSink(nullptr);
    plat::setDebugEnabled(false);
    // Asserted only after the settings and the sink are taken back: a failing ASSERT returns at
    // once, and the sink would keep a reference to the dead lines vector.
    ASSERT_EQ(result, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"** OpenSecureSession"}));
}

TEST_F(SecureSessionTest, CloseEndsTheSessionOnce) {
    uint8_t key[16];
    ASSERT_EQ(OpenSecureSession(kLetter, 0, key, 0, 0, &keyLock), 0);
    EXPECT_EQ(CloseSecureSession(kLetter), 0);
    EXPECT_EQ(CloseSecureSession(kLetter), 137);
}

// Sixteen slots making keys and sessions at once, the library used only under the key lock.
TEST(SecureSessions, SixteenDrivesAtOnceUnderOneKeyLock) {
    constexpr int kDrives = 16;
    txktest::TempFolder dir;
    auto backend = std::make_unique<emu::EmulatorBackend>(dir.file("drives"), kDrives, emu::DriveKind::kDomain);
    // Taken before the move, which leaves backend empty; the checks at the end still need the
    // emulator.
    emu::EmulatorBackend* emulator = backend.get();
    plat::storage::installBackend(std::move(backend));
    for (int i = 0; i < kDrives; ++i) storeDeviceKey(static_cast<uint8_t>('D' + i), makeKey());
    plat::RecursiveLock keyLock;
    // A worker whose key making fails returns early and leaves its -1, which the check for 0
    // reports. Both vectors have their full size before the threads start, so each worker writes
    // its own element without a lock.
    std::vector<int> results(kDrives, -1);
    std::vector<std::array<uint8_t, 16>> keys(kDrives);
    std::vector<std::thread> workers;
    for (int i = 0; i < kDrives; ++i) {
        workers.emplace_back([&, i] {
            Key own;
            uint8_t exponent[64];
            HostPublicExponent(exponent);
            {
                // Released at the end of this block: held any longer, it would make the sessions
                // run one after another instead of side by side.
                std::lock_guard held(keyLock);
                if (RSA_MakeKey(own.n, own.e, own.d, 512, exponent) != 0) return;
            }
            results[i] = OpenSecureSession(static_cast<uint8_t>('D' + i), 0, keys[i].data(), 2, 1, &keyLock);
        });
    }
    for (std::thread& t : workers) t.join();
    for (int i = 0; i < kDrives; ++i) {
        EXPECT_EQ(results[i], 0) << i;
        // Drive i of the farm answers to letter 'D' + i, so the sixteen run from D to S, and a key
        // mixed up between two drives shows here.
        EXPECT_EQ(keys[i], emulator->farm().drive(i).sessionKey()) << i;
    }
    plat::storage::installBackend(nullptr);
}

}  // namespace
