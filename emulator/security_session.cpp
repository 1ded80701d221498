// FF 80 to FF 8B of a domain drive, with the same cryptographic library as the host.
#include <crypto++/integer.h>
#include <crypto++/nbtheory.h>
#include <crypto++/osrng.h>

#include <algorithm>
#include <cstring>

#include "device/hidden_keystream.h"
#include "emulator/commands.h"

namespace emu {
namespace {

namespace sec = proto::sec;
namespace hidden = proto::hidden;

// Byte length of each session number. It also sets the layout of the key sector, where n, e and d
// lie at 0, N and 2 * N, and of the two-number transfers.
constexpr uint32_t N = sec::kSessionNumberLength;

CryptoPP::Integer decode(const SessionNumber& number) {
    return CryptoPP::Integer(number.data(), number.size(), CryptoPP::Integer::UNSIGNED, CryptoPP::LITTLE_ENDIAN_ORDER);
}

// Encode writes the high byte first and pads with leading zeros, so the reversal yields the
// little-endian form: 0x0102 becomes 02 01 00 and so on. The value must fit in N bytes, which
// holds for results reduced by an N-byte modulus.
SessionNumber encode(const CryptoPP::Integer& value) {
    SessionNumber number{};
    value.Encode(number.data(), number.size());
    std::reverse(number.begin(), number.end());
    return number;
}

// Callers must keep a zero modulus out: loadDeviceKey refuses one for the device, and the steps
// that use hostN test it first.
SessionNumber power(const SessionNumber& base, const SessionNumber& exponent, const SessionNumber& modulus) {
    return encode(CryptoPP::ModularExponentiation(decode(base), decode(exponent), decode(modulus)));
}

SessionNumber randomBelow(const SessionNumber& modulus) {
    CryptoPP::AutoSeededRandomPool random;
    // The upper bound of this constructor is inclusive, hence the minus 1. The number must stay
    // below the modulus, or modular exponentiation could not give it back unchanged.
    return encode(CryptoPP::Integer(random, CryptoPP::Integer::Zero(), decode(modulus) - 1));
}

bool isZero(const SessionNumber& number) {
    return std::all_of(number.begin(), number.end(), [](uint8_t b) { return b == 0; });
}

// The device key of hidden-area sector 18, descrambled with the seed stored in its last byte.
bool loadDeviceKey(Controller& c, DeviceSession& s) {
    uint8_t sector[proto::kSectorSize];
    if (c.image.read(hidden::kDeviceKeySector, sector, sizeof sector) != 0) return false;
    keystream::scrambleSector(sector, sector[hidden::kSeedByte]);
    // The mark is compared after descrambling, so a sector that does not yield it is not taken as
    // a key.
    if (sector[hidden::kMarkByte] != hidden::kMark) return false;
    std::memcpy(s.n.data(), sector, N);
    std::memcpy(s.e.data(), sector + N, N);
    std::memcpy(s.d.data(), sector + 2 * N, N);
    return !isZero(s.n);
}

bool takeNumber(const Request& r, SessionNumber& number, uint32_t at = 0) {
    // The bound includes the offset: a number at N needs a transfer of at least 2 * N bytes. On
    // refusal the target keeps its old value.
    if (r.direction != plat::storage::kDataOut || !r.data || r.length < at + N) return false;
    std::memcpy(number.data(), r.data + at, N);
    return true;
}

void sendNumbers(const Request& r, Reply& reply, const SessionNumber& first, const SessionNumber* second = nullptr) {
    uint8_t data[sec::kSessionKeyPairLength];
    std::memcpy(data, first.data(), N);
    if (second) std::memcpy(data + N, second->data(), N);
    Controller::sendIn(r, reply, data, second ? 2 * N : N);
}

// Runs one step of an open session; false when the step is refused.
bool sessionStep(DeviceSession& s, const Request& r, Reply& reply) {
    switch (r.cdb[1]) {
    case sec::kSessionDeviceKey:
        sendNumbers(r, reply, s.n, &s.e);
        return true;
    case sec::kSessionHostKey:
        // Modulus and exponent arrive in one transfer, one after the other. A zero modulus is
        // refused because the later steps read zero as "no host key yet".
        return takeNumber(r, s.hostN) && takeNumber(r, s.hostE, N) && !isZero(s.hostN);
    case sec::kSessionChallenge:
        return takeNumber(r, s.challenge);
    case sec::kSessionDeviceAnswer:
        // Applies the device's private exponent to the challenge; the host can undo it with the n
        // and e from the device key step.
        sendNumbers(r, reply, power(s.challenge, s.d, s.n));
        return true;
    case sec::kSessionDeviceChallenge:
        if (isZero(s.hostN)) return false;
        s.deviceChallenge = randomBelow(s.hostN);
        sendNumbers(r, reply, s.deviceChallenge);
        return true;
    case sec::kSessionHostAnswer: {
        SessionNumber answer;
        // Raising the answer to the host's public exponent undoes the host's private operation, so
        // the result is compared with the number sent in the device challenge step.
        return takeNumber(r, answer) && !isZero(s.hostN) && power(answer, s.hostE, s.hostN) == s.deviceChallenge;
    }
    case sec::kSessionHostRandom: {
        SessionNumber sealed;
        if (!takeNumber(r, sealed)) return false;
        // The host's number comes encrypted under the device's public key, and the private
        // exponent recovers it.
        s.hostRandom = power(sealed, s.d, s.n);
        return true;
    }
    case sec::kSessionDeviceRandom: {
        if (isZero(s.hostN)) return false;
        const SessionNumber deviceRandom = randomBelow(s.hostN);
        // The key takes the first, lowest-order bytes of both numbers: 0x5A and 0x0F give 0x55.
        // The host random is used as it stands, so its step has to come first. The host gets the
        // device's number encrypted under its own key and can form the same XOR.
        for (size_t i = 0; i < s.key.size(); ++i) s.key[i] = deviceRandom[i] ^ s.hostRandom[i];
        sendNumbers(r, reply, power(deviceRandom, s.hostE, s.hostN));
        return true;
    }
    case sec::kSessionClose:
        s.open = false;
        return true;
    case sec::kSessionSetType:
        s.b = r.cdb[3];
        s.type = r.cdb[4];
        return true;
    case sec::kSessionReadType: {
        const uint8_t data[sec::kSessionTypeReplyLength] = {s.type, s.b};
        Controller::sendIn(r, reply, data, sizeof data);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

void sessionCommand(Controller& c, const Request& r, Reply& reply) {
    DeviceSession& s = c.session;
    bool done = false;
    try {
        if (r.cdb[1] == sec::kSessionOpen) {
            // The new session is built apart and then replaces the old one whole, so no numbers of
            // an earlier session remain. If the key cannot be loaded, the session ends up closed.
            DeviceSession fresh;
            fresh.open = loadDeviceKey(c, fresh);
            s = fresh;
            done = s.open;
        } else {
            done = s.open && sessionStep(s, r, reply);
        }
    } catch (...) {
        // Exceptions, such as those the cryptographic library throws on bad numbers, become an
        // ordinary refusal. Steps just return false, and the failure reply is written in one place
        // below.
        done = false;
    }
    if (!done) c.fail(r, reply, kInvalidFieldInParameters);
}

}  // namespace emu
