#include "device/vendor_queries.h"

#include <cstring>

#include "device/command_send.h"
#include "device/protocol.h"

namespace {

constexpr RetryPolicy kQueryRetries{5, 100, true};
constexpr uint32_t kIdBlockTimeoutSeconds = 5;

Cdb flashIdCdb() { return Cdb(kCdb12).set(0, proto::kOpVendor).set(1, proto::kSubFlashId); }

Cdb directOpCdb() { return Cdb(kCdb16).set(0, proto::kOpVendor).set(1, proto::kSubDirectOp); }

Cdb directOpCdb(uint8_t operation) {
    return directOpCdb().set(4, proto::kDirectOpSelect).set(5, operation);
}

// The retrying queries: null buffer 1; the drive opened once for all tries.
int query(DeviceHandle handle, int openFailure, const Cdb& cdb, uint32_t length,
          uint8_t* buffer) {
    if (!handle) return openFailure;
    return SendWithRetries(handle, cdb, kDataIn, length, buffer, kDefaultTimeoutSeconds,
                           kQueryRetries);
}

int queryLetter(uint8_t letter, const Cdb& cdb, uint32_t length, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    return query(OpenVolumeHandle(letter), kOpenErrorCode, cdb, length, buffer);
}

int querySelected(int selector, int letterOrDrive, int openFailure, const Cdb& cdb,
                  uint32_t length, uint8_t* buffer) {
    if (buffer == nullptr) return kResultRefused;
    if (selector != kSelectLetter && selector != kSelectDrive) return kResultBadSelector;
    return query(OpenBySelector(selector, letterOrDrive), openFailure, cdb, length, buffer);
}

}  // namespace

int NT_GetFlashExtendID(uint8_t letter, uint8_t* buffer) {
    return queryLetter(letter, flashIdCdb(), kFlashIdLength, buffer);
}

int NT_GetFlashExtendID_All(int selector, int letterOrDrive, uint8_t* buffer) {
    return querySelected(selector, letterOrDrive, kResultOpenFailed, flashIdCdb(), kFlashIdLength,
                         buffer);
}

int NT_Direct_Op(uint8_t letter, uint8_t operation, uint8_t* buffer) {
    return queryLetter(letter, directOpCdb(operation), kDirectOpLength, buffer);
}

int NT_Direct_Op_All(int selector, int letterOrDrive, uint8_t operation, uint8_t* buffer) {
    return querySelected(selector, letterOrDrive, kOpenErrorCode, directOpCdb(operation),
                         kDirectOpLength, buffer);
}

int NT_GetStatus(uint8_t letter, uint8_t* buffer) {
    return queryLetter(letter, directOpCdb(), kDirectOpLength, buffer);
}

int NT_ReadPage(uint8_t letter, uint8_t chip, uint16_t block, uint16_t page, uint8_t flags,
                int pageBigEndian, uint8_t* buffer) {
    Cdb cdb = Cdb(kCdb16).set(0, proto::kOpVendor).set(1, proto::kSubReadPage).set(4, chip);
    cdb.big16(5, block).set(9, flags);
    if (pageBigEndian)
        cdb.big16(7, page);
    else
        cdb.little16(7, page);
    return SendToLetter(letter, cdb, kDataIn, kFlashPageLength, buffer);
}

int NT_GetIDBlockPage(uint8_t letter, uint8_t* buffer, uint32_t bufferLength) {
    if (buffer == nullptr || bufferLength < kIdBlockPageLength) return kResultRefused;
    std::memset(buffer, 0, bufferLength);
    Cdb cdb = Cdb(kCdb16).set(0, proto::kOpVendor).set(1, proto::kSubIdBlockPage);
    return SendToLetter(letter, cdb, kDataIn, kIdBlockPageLength, buffer, kIdBlockTimeoutSeconds);
}
