/*
 * Wraps the standard SCSI commands: each function checks its pointers, fills a CDB and sends it by
 * letter or by selector. NT_TestUnitReady alone opens the volume and builds the request itself,
 * because it needs the sense bytes held in that request. NT_GetCapacity builds on NT_ReadCapacity
 * and turns its raw reply into a block count and size.
 */
#include "device/standard_commands.h"

#include <cstring>

#include "device/command_send.h"
#include "device/protocol.h"

namespace {

// Page control 2 (default values), page code 3F (all pages).
constexpr uint8_t kModeSenseAllDefaultPages = 0xBF;
// The allocation the device is asked for; only its first 18 bytes are handed to the caller.
constexpr uint16_t kModeSenseAllocation = 296;
// More room than the 8 bytes NT_ReadCapacity asks for.
constexpr uint32_t kCapacityReplyRoom = 32;

// Byte 4 tells the device how much it may return and must match the transfer length the callers
// use.
Cdb inquiryCdb() { return Cdb(kCdb12).set(0, proto::kOpInquiry).set(4, kInquiryLength); }

}  // namespace

int NT_Inquiry(uint8_t letter, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    std::memset(buffer, 0, kInquiryLength);
    return SendToLetter(letter, inquiryCdb(), kDataIn, kInquiryLength, buffer);
}

int NT_Inquiry_All(int selector, int letterOrDrive, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    // Happens before the selector is examined, so the buffer is cleared even if the call then
    // returns 255.
    std::memset(buffer, 0, kInquiryLength);
    return SendBySelector(selector, letterOrDrive, inquiryCdb(), kDataIn, kInquiryLength, buffer);
}

int NT_TestUnitReady(uint8_t letter, uint8_t* senseBuffer) {
    if (senseBuffer == nullptr) return kResultRefused;
    std::memset(senseBuffer, 0, kSenseDataLength);
    DeviceHandle handle = OpenVolumeHandle(letter);
    if (!handle) return kResultOpenFailed;
    Cdb cdb = Cdb(kCdb6).set(0, proto::kOpTestUnitReady);
    TPassThroughDirect request;
    BuildPassThroughDirect(&request, cdb.length(), cdb.data(), kDataIn, 0,
                           kDefaultTimeoutSeconds, nullptr);
    // The send error is kept before the handle is closed, and the result is worked out from it
    // afterwards.
    int sendError = SendPassThroughDirect(handle, request);
    CloseDeviceHandle(handle);
    // Copied whatever the outcome, since the sense data explains a failure. It lives in the
    // request, so the closed handle does not matter.
    std::memcpy(senseBuffer, request.sense(), kSenseDataLength);
    return PassThroughResult(sendError, request);
}

int NT_TestUnitReady_All(int selector, int letterOrDrive, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    std::memset(buffer, 0, kSenseDataLength);
    return SendBySelector(selector, letterOrDrive, Cdb(kCdb12).set(0, proto::kOpTestUnitReady), kDataIn,
                          0, nullptr);
}

int NT_RequestSense(uint8_t letter, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    Cdb cdb = Cdb(kCdb12).set(0, proto::kOpRequestSense).set(4, kSenseDataLength);
    return SendToLetter(letter, cdb, kDataIn, kSenseDataLength, buffer);
}

int NT_ModeSense(uint8_t letter, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    // The device may send all it was allowed to: the transfer takes the whole allocation.
    uint8_t reply[kModeSenseAllocation] = {};
    // Bytes 7 and 8 carry the allocation big-endian: 296 is sent as 01 28.
    Cdb cdb = Cdb(kCdb12)
                  .set(0, proto::kOpModeSense10)
                  .set(2, kModeSenseAllDefaultPages)
                  .big16(7, kModeSenseAllocation);
    int result = SendToLetter(letter, cdb, kDataIn, sizeof reply, reply);
    // Also runs after a failure; the zeroed reply keeps stray stack contents from reaching the
    // caller.
    std::memcpy(buffer, reply, kModeSenseLength);
    return result;
}

int NT_ReadCapacity(uint8_t letter, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    return SendToLetter(letter, Cdb(kCdb12).set(0, proto::kOpReadCapacity10), kDataIn,
                        kReadCapacityLength, buffer);
}

int NT_GetCapacity(uint8_t letter, uint32_t* blockCount, uint16_t* blockSize) {
    if (blockCount == nullptr || blockSize == nullptr) return 1;
    *blockCount = 0;
    *blockSize = 0;
    uint8_t reply[kCapacityReplyRoom] = {};
    if (NT_ReadCapacity(letter, reply) != 0) return 2;
    uint32_t lastAddress = big32(reply);
    // For the reply 00 3F FF FF 00 00 02 00 the last address is 4,194,303, giving 4,194,304 blocks
    // of 512 bytes. A length of 520 returns 4, and a last address of 0 is reported as no blocks.
    uint32_t blockLength = big32(reply + 4);
    // The whole 32-bit length counts: a length above 16 bits is no usable block size.
    if (blockLength > 0xFFFF || blockLength % proto::kSectorSize != 0) return 4;
    *blockCount = lastAddress != 0 ? lastAddress + 1 : 0;
    *blockSize = static_cast<uint16_t>(blockLength);
    return 0;
}

int NT_StartStopUnit(uint8_t letter, int eject) {
    // Load and eject are the same command and differ only in byte 4.
    Cdb cdb = Cdb(kCdb12).set(0, proto::kOpStartStopUnit)
                  .set(4, eject ? proto::kStartStopEject : proto::kStartStopLoad);
    return SendToLetter(letter, cdb, kNoData, 0, nullptr);
}
