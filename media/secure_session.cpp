/*
 * Agrees on a session key with a drive through mutual RSA proofs sent as vendor commands.
 * OpenSecureSession has hostKey fill a Session with the host key pair and the challenge, then
 * exchange adds the drive's key and random in a fixed order of commands, and typeSteps sets and
 * checks the type last. The Session lives only for that one call. The first non-zero result ends
 * the sequence and is also the number the caller gets.
 */
#include "media/secure_session.h"

#include <crypto++/des.h>
#include <crypto++/osrng.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string>

#include "device/byte_order.h"
#include "device/cdb.h"
#include "device/command_send.h"
#include "device/protocol.h"
#include "device/security_commands.h"
#include "media/rsa_keys.h"
#include "platform/sys/debug.h"
#include "platform/sys/settings.h"

namespace {

namespace sec = proto::sec;

constexpr uint32_t N = kRsaNumberLength;
constexpr uint32_t kHostRandomBytes = 16;

struct Number {
    uint8_t bytes[kRsaNumberLength] = {};
    uint8_t* data() { return bytes; }
    const uint8_t* data() const { return bytes; }
};

struct Session {
    Number hostN, hostE, hostD;
    Number challenge, hostRandom;          // CH, HR
    Number deviceN, deviceE;
    Number deviceChallenge, deviceRandom;  // DC, DR
};

// Hexadecimal text (most significant digit first) into 64 little-endian bytes.
bool hexNumber(const std::string& text, uint8_t* out) {
    // Two digits make a byte, so 128 digits are the most that 64 bytes can hold.
    if (text.empty() || text.size() > 2 * N) return false;
    std::memset(out, 0, N);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[text.size() - 1 - i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        const uint8_t digit = static_cast<uint8_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
        // Digits are taken from the end of the text, the even ones into the low half of a byte:
        // "10001" gives out[0] = 0x01, out[1] = 0x00, out[2] = 0x01.
        out[i / 2] |= static_cast<uint8_t>(i % 2 ? digit << 4 : digit);
    }
    return true;
}

Cdb sessionCdb(uint8_t sub) { return Cdb(kCdb12).set(0, proto::kOpSecurity).set(1, sub); }

int send(uint8_t letter, const Cdb& cdb, int direction, uint32_t length, void* buffer) {
    return SendToLetter(letter, cdb, direction, length, buffer);
}

// A device key that cannot be one: a zero or even modulus, or an exponent below 3 or even (an
// exponent of 1 would "prove" the key by echoing the challenge).
bool deviceKeyRefused(Session& s) {
    const uint8_t three[N] = {3};
    // The least significant byte comes first, so bit 0 of bytes[0] tells odd from even; a zero
    // modulus fails the same test. A result of 2 means that three is the greater number.
    return (s.deviceN.bytes[0] & 1) == 0 || (s.deviceE.bytes[0] & 1) == 0 ||
           CompareBigNumbers(s.deviceE.data(), three, N) == 2;
}

// Fixed mode returns before the self-test below; otherwise the new pair must turn a lowered copy
// of the drive's random back into itself.
int hostKey(Session& s, uint8_t letter, uint8_t fixed, plat::RecursiveLock* lock) {
    if (fixed == 1) {
        if (!FixedHostKey(s.hostN.data(), s.hostE.data(), s.hostD.data())) return 2;
        std::memcpy(s.challenge.data(), kRsaTestMessage, N);
        return 0;
    }
    Number exponent;
    if (!HostPublicExponent(exponent.data())) return 2;
    {
        // Without a lock the guard stays empty. It ends with this block, so the random is fetched
        // from the drive after this hold on the lock is gone.
        std::unique_lock<plat::RecursiveLock> held;
        if (lock) held = std::unique_lock<plat::RecursiveLock>(*lock);
        if (RSA_MakeKey(s.hostN.data(), s.hostE.data(), s.hostD.data(), kRsaKeyBits, exponent.data()) != 0) return 2;
    }
    if (NT_SecGetRandom(letter, s.challenge.data(), N) != 0) return 3;
    try {
        // The host random comes from the library's generator, seeded by the operating system.
        CryptoPP::AutoSeededX917RNG<CryptoPP::DES_EDE3> random;
        for (uint32_t i = 0; i < kHostRandomBytes; ++i) s.hostRandom.bytes[2 * i] = random.GenerateByte();
        // Only the copy is lowered below the host modulus, because a transform yields a value
        // below the modulus and a larger m could never come back equal. The challenge itself stays
        // as received until exchange fits it to the drive's modulus.
        Number m = s.challenge, t1, t2;
        if (LowerTopByte(s.hostN.data(), m.data(), N) != 0) return 129;
        if (RsaTransform(m.data(), s.hostE.data(), s.hostN.data(), t1.data(), lock) != 0) return 5;
        if (RsaTransform(t1.data(), s.hostD.data(), s.hostN.data(), t2.data(), lock) != 0) return 6;
        return std::memcmp(t2.data(), m.data(), N) == 0 ? 0 : 8;
    } catch (...) {
        plat::debugOut("Verify Host random data exception");
        return 7;
    }
}

// Steps 1-11 of the exchange: 0 or the step's failure number.
int exchange(Session& s, uint8_t letter, plat::RecursiveLock* lock) {
    if (send(letter, sessionCdb(sec::kSessionOpen).set(3, sec::kSessionOpenSelect), kNoData, 0, nullptr) != 0)
        return 128;
    uint8_t pair[sec::kSessionKeyPairLength] = {};
    if (send(letter, sessionCdb(sec::kSessionDeviceKey), kDataIn, sizeof pair, pair) != 0) return 129;
    std::memcpy(s.deviceN.data(), pair, N);
    std::memcpy(s.deviceE.data(), pair + N, N);
    // Both values are lowered before they are used with the drive's key: the challenge must be the
    // same bytes when sent and when compared with the check, and the host random must survive the
    // transform modulo deviceN.
    if (LowerTopByte(s.deviceN.data(), s.challenge.data(), N) != 0 ||
        LowerTopByte(s.deviceN.data(), s.hostRandom.data(), N) != 0 || deviceKeyRefused(s))
        return 129;
    std::memcpy(pair, s.hostN.data(), N);
    std::memcpy(pair + N, s.hostE.data(), N);
    if (send(letter, sessionCdb(sec::kSessionHostKey), kDataOut, sizeof pair, pair) != 0) return 130;
    if (send(letter, sessionCdb(sec::kSessionChallenge), kDataOut, N, s.challenge.data()) != 0) return 131;
    // The public exponent undoes the drive's private transform, so the check equals the challenge
    // only if the drive holds the matching private key.
    Number reply, check;
    if (send(letter, sessionCdb(sec::kSessionDeviceAnswer), kDataIn, N, reply.data()) != 0 ||
        RsaTransform(reply.data(), s.deviceE.data(), s.deviceN.data(), check.data(), lock) != 0 ||
        std::memcmp(check.data(), s.challenge.data(), N) != 0)
        return 132;
    if (send(letter, sessionCdb(sec::kSessionDeviceChallenge), kDataIn, N, s.deviceChallenge.data()) != 0) return 133;
    Number answer;
    // The host's own proof: the drive's challenge transformed with the host private exponent,
    // which the drive can check with the host key sent earlier.
    if (RsaTransform(s.deviceChallenge.data(), s.hostD.data(), s.hostN.data(), answer.data(), lock) != 0 ||
        send(letter, sessionCdb(sec::kSessionHostAnswer), kDataOut, N, answer.data()) != 0)
        return 134;
    Number sealed;
    if (RsaTransform(s.hostRandom.data(), s.deviceE.data(), s.deviceN.data(), sealed.data(), lock) != 0 ||
        send(letter, sessionCdb(sec::kSessionHostRandom), kDataOut, N, sealed.data()) != 0)
        return 135;
    // This random arrives under the host public key, so the host private exponent recovers it.
    if (send(letter, sessionCdb(sec::kSessionDeviceRandom), kDataIn, N, reply.data()) != 0 ||
        RsaTransform(reply.data(), s.hostD.data(), s.hostN.data(), s.deviceRandom.data(), lock) != 0)
        return 136;
    return 0;
}

// Types outside 2 to 4 send nothing and succeed. For the others 139 means that setting failed, and
// 138 that reading back failed or either byte differs.
int typeSteps(uint8_t letter, uint8_t type, uint8_t b) {
    if (type < 2 || type > 4) return 0;
    if (send(letter, sessionCdb(sec::kSessionSetType).set(3, b).set(4, type), kNoData, 0, nullptr) != 0) return 139;
    uint8_t reply[sec::kSessionTypeReplyLength] = {};
    if (send(letter, sessionCdb(sec::kSessionReadType).set(3, b).set(4, type), kDataIn, sizeof reply, reply) != 0)
        return 138;
    return reply[0] == type && reply[1] == b ? 0 : 138;
}

}  // namespace

bool HostPublicExponent(uint8_t* e) {
    const std::string text = plat::setting("HostKeyPublicExponent", "65537");
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one decimal number of at most 64 bits: "65537x" stops before the x
    // and is refused.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    std::memset(e, 0, N);
    // The value fills the low 8 bytes and the rest stay zero; 65537 becomes 01 00 01 00 and then
    // zeros.
    putLittle32(e, static_cast<uint32_t>(value));
    putLittle32(e + 4, static_cast<uint32_t>(value >> 32));
    return true;
}

// Evaluation stops at the first value that fails, so the three buffers are complete only when the
// result is true.
bool FixedHostKey(uint8_t* n, uint8_t* e, uint8_t* d) {
    return hexNumber(plat::setting("HostKeyModulus", ""), n) && hexNumber(plat::setting("HostKeyPrivateExponent", ""), d) &&
           HostPublicExponent(e);
}

int OpenSecureSession(uint8_t letter, uint8_t fixed, uint8_t* keyOut, uint8_t type, uint8_t b,
                      plat::RecursiveLock* lock) {
    plat::debugOut("** OpenSecureSession");
    if (keyOut == nullptr) return 1;
    // Cleared up front, and filled only after the type steps pass, so every later failure leaves
    // the caller an all-zero key buffer.
    std::memset(keyOut, 0, sec::kSessionKeyLength);
    Session s;
    int r = hostKey(s, letter, fixed, lock);
    if (r == 0) r = exchange(s, letter, lock);
    if (r != 0) return r;
    uint8_t key[sec::kSessionKeyLength];
    for (uint32_t i = 0; i < sizeof key; ++i) key[i] = s.deviceRandom.bytes[i] ^ s.hostRandom.bytes[i];
    r = typeSteps(letter, type, b);
    if (r != 0) return r;
    std::memcpy(keyOut, key, sizeof key);
    return 0;
}

int CloseSecureSession(uint8_t letter) {
    return send(letter, sessionCdb(sec::kSessionClose), kNoData, 0, nullptr) == 0 ? 0 : 137;
}
