/*
 * Builds a device's serial number and stores it in its information page. ChangeInfoBlkSerialNumber
 * checks the prefix, has MakeSerialDateCode make the middle part, takes a counter value from the
 * serial file and joins the three. Threads and tool processes share the counter, so takeCounter
 * advances it under both the caller's lock and a file lock. The date code is made before the
 * counter is taken, so a failure there uses up no number.
 */
#include "engine/serial_number/serial_number.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "records/globals.h"
#include "device/protocol.h"
#include "engine/serial_number/nic_table.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/messagebox.h"
#include "resources/string_table.h"

namespace {

constexpr int kFileTries = 25;
constexpr uint32_t kFilePauseMs = 2;
constexpr uint32_t kAfterLockPauseMs = 5;
constexpr uint32_t kBoundAbsent = 0xFACECAF;
constexpr uint16_t kNoPrefixValue = 0x700;
constexpr uint32_t kDecimalLimit = 9999;
constexpr size_t kDateCodeLength = 12;
constexpr const char* kSection = "Customize Info";
constexpr const char* kCounterKey = "Serial Number";

char hexDigit(uint32_t v) { return "0123456789ABCDEF"[v & 0xF]; }

// RD bytes 13-15: the counter in decimal digits, and the decimal limit of the counter.
bool decimalDigits(const uint8_t* rd) { return rd[13] == 0xFD && rd[15] != 0xFF; }
bool decimalLimit(const uint8_t* rd) { return rd[14] == 0xFD && rd[15] != 0xFF; }

struct Range {
    uint32_t start;
    uint32_t end;
};

Range boundsOf(const std::string& parameterPath) {
    uint32_t start = plat::ini::readInt(parameterPath, kSection, "Start Serial Number", kBoundAbsent);
    uint32_t end = plat::ini::readInt(parameterPath, kSection, "End Serial Number", kBoundAbsent);
    // Bounds keep their low 16 bits, and a missing one opens its side of the range: a start of 100
    // alone gives 100 to 65535.
    return {start == kBoundAbsent ? 0 : start & 0xFFFF, end == kBoundAbsent ? 0xFFFF : end & 0xFFFF};
}

int fail(uint16_t* errCode, uint16_t code, int result) {
    *errCode = code;
    return result;
}

std::optional<uint32_t> readCounter(const std::string& serialPath) {
    for (int tries = 0; tries < kFileTries; ++tries) {
        // A file being replaced may be missing for a moment; a damaged counter stays damaged
        // and fails after the last try.
        if (std::optional<uint32_t> v = plat::ini::readNumber(serialPath, kSection, kCounterKey)) return v;
        plat::sleepMs(kFilePauseMs);
    }
    return std::nullopt;
}

bool writeCounter(const std::string& serialPath, uint32_t next) {
    for (int tries = 0; tries < kFileTries; ++tries) {
        bool written = plat::ini::writeString(serialPath, kSection, kCounterKey, std::to_string(next));
        plat::sleepMs(kFilePauseMs);
        if (written) return true;
    }
    return false;
}

// Bounded, a counter outside the range goes to its start: with 100 to 200, both 50 and 201 give
// 100. Unbounded, a value over the limit restarts at 0.
uint32_t counterInRange(uint32_t v, bool bounded, const Range& range, const uint8_t* rd) {
    if (bounded) {
        if (v < range.start) v = range.start;
        if (v > range.end) v = range.start;
        return v;
    }
    return v > (decimalLimit(rd) ? kDecimalLimit : 0xFFFF) ? 0 : v;
}

// Reads, advances and writes back the counter: 0 with *value the counter this drive gets.
// The file lock keeps a second tool process on this computer out of the same read-advance-write.
// A counter that cannot be read fails rather than starting the range again: that would hand
// out serial numbers twice.
int takeCounter(plat::RecursiveLock& lock, const std::string& serialPath, const uint8_t* rd, bool bounded,
                const Range& range, uint16_t* errCode, uint32_t* value) {
    {
        // Taken before the file lock and released after it, so threads of this process queue here
        // first.
        std::lock_guard<plat::RecursiveLock> guard(lock);
        plat::ini::FileLock fileLock(serialPath);
        if (!fileLock.locked()) {
            plat::debugOut("ChangeInfoBlkSerialNumber, lock Serial Number file fail");
            return fail(errCode, 3006, 4);
        }
        plat::sleepMs(kFilePauseMs);
        std::optional<uint32_t> read = readCounter(serialPath);
        if (!read) {
            plat::debugOut("ChangeInfoBlkSerialNumber, read Serial Number fail");
            return fail(errCode, 3006, 4);
        }
        const uint32_t v = counterInRange(*read, bounded, range, rd);
        // In a range of 100 to 200, 200 stores 100. Unbounded under the decimal limit, 9999 stores
        // 10000, which counterInRange turns into 0 on the next call.
        uint32_t next = (v + 1) % 0x10000;
        if (bounded && next > range.end) next = range.start;
        plat::sleepMs(kFilePauseMs);
        // The value is handed out only after this write has reported success; otherwise the next
        // drive would read the same counter again.
        if (!writeCounter(serialPath, next)) {
            plat::debugOut("ChangeInfoBlkSerialNumber, write Serial Number fail");
            return fail(errCode, 3006, 4);
        }
        plat::sleepMs(kFilePauseMs);
        *value = v;
    }
    plat::sleepMs(kAfterLockPauseMs);
    return 0;
}

// Form 2's prefix value: 0x700 without a prefix; nothing for a prefix that is no number or 0.
std::optional<uint16_t> prefixValue() {
    if (ParameterData.SerialPrefixLength == 0) return kNoPrefixValue;
    const char* text = ParameterData.SerialPrefix;
    // strtoul would skip blanks and accept a sign, so the first character must itself be a
    // hexadecimal digit.
    if (!std::isxdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    // Keeps the low 16 bits: 12345 gives 0x2345, while 10000 gives 0 and is refused below.
    uint16_t value = static_cast<uint16_t>(std::strtoul(text, nullptr, 16));
    if (value == 0) return std::nullopt;
    return value;
}

void storeInterleaved(uint8_t* page, const std::string& serial) {
    namespace info = proto::info;
    // Length byte of a USB string descriptor: two header bytes and two per character, so 20
    // characters give 42.
    page[info::kSerialLength] = static_cast<uint8_t>(2 * serial.size() + 2);
    page[info::kSerialType] = 3;
    // The first 12 characters take the even offsets and the next 12 the odd ones: character 11
    // goes to 22, 12 to 1 and 23 to 23. Character 24 would land on offset 2, over character 1, so
    // the layout holds 24 at most.
    for (size_t i = 0; i < serial.size(); ++i) page[info::kSerialText + i / 12 + 2 * (i % 12)] = uint8_t(serial[i]);
}

}  // namespace

// Writes 12 characters, or 16 with a nonzero prefix, and no terminator; out must have that room. A
// clock year before 2007 returns 16 with out untouched.
int MakeSerialDateCode(uint16_t prefix, uint16_t customerCode, uint32_t pcNumber, char* out) {
    if (!out) return 1;
    const size_t off = prefix != 0 ? 4 : 0;
    const std::string address = GetMacAddress(0);
    const plat::LocalTime now = plat::clock().localTime();
    if (now.year < 2007) return 16;
    for (size_t i = 0; i < off; ++i) out[i] = hexDigit(prefix >> (12 - 4 * i));
    // hexDigit keeps the low four bits, so a shifted and an unshifted entry give the two digits of
    // a low byte. Day 25 gives 19 and month 11 gives B; the year digit repeats after 16 years.
    const uint32_t digits[8] = {static_cast<uint32_t>(customerCode >> 4),
                                customerCode,
                                static_cast<uint32_t>((now.year - 2000) % 16),
                                static_cast<uint32_t>(now.month),
                                static_cast<uint32_t>(now.day >> 4),
                                static_cast<uint32_t>(now.day),
                                pcNumber >> 4,
                                pcNumber};
    for (size_t i = 0; i < 8; ++i) out[off + i] = hexDigit(digits[i]);
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = 8 + i;
        // Characters 8 to 11 are the last two bytes of a six-byte address. Without an adapter all
        // four become F, which keeps the length fixed.
        const bool isHex = at < address.size() && std::isxdigit(static_cast<unsigned char>(address[at]));
        out[off + 8 + i] = isHex ? address[at] : 'F';
    }
    return 0;
}

// Returns 0 with the serial stored and *errCode untouched. On failure the page is unchanged and,
// unless errCode is null, *errCode holds the error.
int ChangeInfoBlkSerialNumber(uint8_t form, uint8_t* page, plat::RecursiveLock* serialLock,
                              const std::string& parameterPath, const std::string& serialPath,
                              const uint8_t* rdPage, uint8_t boundsFlag, uint16_t* errCode) {
    if (!errCode) return 1;
    if (!page || !serialLock || !rdPage) return fail(errCode, 3003, 1);

    std::string prefix;
    uint16_t value = 0;
    if (form == 2) {
        std::optional<uint16_t> p = prefixValue();
        if (!p) return fail(errCode, 3132, 2);
        value = *p;
    } else {
        // Longer prefixes would not fit the descriptor with the rest of the serial.
        if (ParameterData.SerialPrefixLength > kSerialPrefixMaxLength) return fail(errCode, 3132, 2);
        prefix.assign(ParameterData.SerialPrefix, ParameterData.SerialPrefixLength);
    }
    char middle[32] = {};
    if (MakeSerialDateCode(value, BuildInfo.CustomerCode, ParameterData.PCNumber, middle) != 0) {
        plat::messageBox(LoadResString(3008), "TXK461MP", plat::mb::Ok | plat::mb::IconError);
        return fail(errCode, 3008, 3);
    }

    const bool bounded = boundsFlag != 0;
    const Range range = boundsOf(parameterPath);
    // An empty range would give every drive the same serial number.
    if (bounded && range.start > range.end) return fail(errCode, 3007, 5);
    uint32_t v = 0;
    if (int r = takeCounter(*serialLock, serialPath, rdPage, bounded, range, errCode, &v)) return r;
    // Four decimal digits hold no more than 9999: a larger counter would repeat a serial.
    if ((decimalLimit(rdPage) || decimalDigits(rdPage)) && v > kDecimalLimit) return fail(errCode, 3007, 5);
    if (v > 0xFFFF) return fail(errCode, 3007, 6);

    char counter[16];
    if (decimalDigits(rdPage))
        std::snprintf(counter, sizeof counter, "%04u", v);
    else
        std::snprintf(counter, sizeof counter, "%04X", v);
    // Must match what MakeSerialDateCode wrote: form 2's value is never 0 and adds four digits,
    // while the other forms pass 0.
    const size_t middleLength = kDateCodeLength + (value != 0 ? 4 : 0);
    const std::string serial = prefix + std::string(middle, middleLength) + std::string(counter, 4);
    plat::debugOut("serial number to be assigned(%d): %s\r\n", static_cast<int>(serial.size()), serial.c_str());
    storeInterleaved(page, serial);
    return 0;
}
