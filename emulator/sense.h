// Sense data the controller reports: fixed format, 18 bytes.
#pragma once

#include <array>
#include <cstdint>

namespace emu {

// makeSense stores this less 8 in byte 7, so 10: the number of bytes that follow that one.
constexpr uint32_t kSenseDataLength = 18;
using SenseData = std::array<uint8_t, kSenseDataLength>;

struct SenseCode {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
};

constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kStatusBusy = 0x08;

constexpr SenseCode kNoSense{0x00, 0x00, 0x00};
constexpr SenseCode kMediumNotPresent{0x02, 0x3A, 0x00};
constexpr SenseCode kInvalidOpcode{0x05, 0x20, 0x00};
constexpr SenseCode kLbaOutOfRange{0x05, 0x21, 0x00};
constexpr SenseCode kInvalidFieldInCdb{0x05, 0x24, 0x00};
constexpr SenseCode kInvalidFieldInParameters{0x05, 0x26, 0x00};
constexpr SenseCode kWriteProtected{0x07, 0x27, 0x00};

// Bytes it does not set stay zero. Byte 0 is 0x70 for any code, even kNoSense, so requestSense can
// take a zero there as "nothing pending".
SenseData makeSense(SenseCode code);

}  // namespace emu
