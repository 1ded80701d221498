/*
 * Carries a SCSI command from a letter, drive number or open handle to the platform and folds the
 * outcome into one integer. The entry points check the arguments before opening anything, so a
 * refused call never reaches the drive; the direction is checked once a handle exists. Then the
 * request block is built, sent and updated in place with status and sense data, from which the
 * result is taken.
 */
#include "device/passthrough.h"

#include <algorithm>
#include <cstring>

#include "device/byte_order.h"

namespace layout = passthrough_layout;

namespace {

// A null buffer is accepted only for a transfer of length 0. A CDB of 16 bytes and a transfer of
// 65,536 bytes are still allowed.
bool argumentsRefused(const uint8_t* cdb, uint8_t cdbLength, uint32_t dataLength,
                      const void* buffer) {
    return cdbLength > kMaxCdbLength || cdb == nullptr || (dataLength != 0 && buffer == nullptr) ||
           dataLength > kMaxTransferLength;
}

bool directionValid(int direction) {
    return direction == kDataOut || direction == kDataIn || direction == kNoData;
}

// Steps shared by the three entry points once the drive is open and the direction checked.
int sendOnHandle(const DeviceHandle& handle, const uint8_t* cdb, uint8_t cdbLength, int direction,
                 uint32_t dataLength, void* buffer, uint32_t timeoutSeconds) {
    TPassThroughDirect request;
    // The result can be ignored because the callers have already refused a null or overlong CDB.
    // The direction given here is provisional; setDataIn replaces it before the send.
    BuildPassThroughDirect(&request, cdbLength, cdb, kDataIn, dataLength, timeoutSeconds, buffer);
    request.setDataIn(static_cast<uint8_t>(direction));
    // Clears the caller's buffer so that a failed or short read leaves zeros instead of old data.
    if (direction == kDataIn && dataLength != 0) std::memset(buffer, 0, dataLength);
    // The request goes by reference, so its status is read only after the send has stored it.
    return PassThroughResult(SendPassThroughDirect(handle, request), request);
}

// Takes the handle by value, so it lasts for this one command. A failed open is reported ahead of
// a bad direction.
int sendOnOpened(DeviceHandle handle, const uint8_t* cdb, uint8_t cdbLength, int direction,
                 uint32_t dataLength, void* buffer, uint32_t timeoutSeconds) {
    if (!handle) return kResultOpenFailed;
    if (!directionValid(direction)) return kResultBadDirection;
    return sendOnHandle(handle, cdb, cdbLength, direction, dataLength, buffer, timeoutSeconds);
}

}  // namespace

int BuildPassThroughDirect(TPassThroughDirect* request, uint8_t cdbLength, const uint8_t* cdb,
                           uint8_t dataIn, uint32_t dataLength, uint32_t timeoutSeconds,
                           void* buffer) {
    if (request == nullptr || cdb == nullptr || cdbLength > kMaxCdbLength) return kResultRefused;
    auto& b = request->block;
    // Clearing first leaves the status, path, LUN and buffer fields at 0 and pads a short CDB:
    // with 12 bytes, block bytes 40 to 43 stay zero.
    b.fill(0);
    putLittle16(&b[layout::kLength], layout::kStructureLength);
    b[layout::kTargetId] = layout::kTargetIdValue;
    b[layout::kCdbLength] = cdbLength;
    b[layout::kSenseInfoLength] = kSenseRequestLength;
    b[layout::kDataIn] = dataIn;
    putLittle32(&b[layout::kDataTransferLength], dataLength);
    putLittle32(&b[layout::kTimeOutValue], timeoutSeconds);
    putLittle32(&b[layout::kSenseInfoOffset], layout::kSenseArea);
    std::memcpy(&b[layout::kCdb], cdb, cdbLength);
    request->dataBuffer = buffer;
    return kResultGood;
}

int SendPassThroughDirect(const DeviceHandle& handle, TPassThroughDirect& request) {
    auto& b = request.block;
    uint8_t dataIn = b[layout::kDataIn];
    if (!handle || !directionValid(dataIn)) return plat::storage::kErrorInvalid;
    plat::storage::Command command;
    // Points into the block itself, so the request must stay in place until execute returns.
    command.cdb = &b[layout::kCdb];
    command.cdbLength = b[layout::kCdbLength];
    command.direction = dataIn;
    command.buffer = request.dataBuffer;
    command.length = little32(&b[layout::kDataTransferLength]);
    command.timeoutSeconds = little32(&b[layout::kTimeOutValue]);
    plat::storage::Reply reply = handle.platform().execute(command);
    // Negative results are reserved for SCSI statuses, so a negative transport error is replaced
    // by kErrorIo. On either kind of error the block's status and sense bytes stay as they were.
    if (reply.transportError != 0) return reply.transportError > 0 ? reply.transportError
                                                                    : plat::storage::kErrorIo;
    b[layout::kScsiStatus] = reply.status;
    uint32_t senseRoom = std::min<uint32_t>(b[layout::kSenseInfoLength],
                                            layout::kBlockSize - layout::kSenseArea);
    // Copies the smallest of what the drive returned, the room asked for and the platform's limit.
    // With 24 bytes requested and 18 returned, 18 are copied and the rest of the area stays as
    // built.
    std::memcpy(&b[layout::kSenseArea], reply.sense,
                std::min({reply.senseLength, senseRoom, plat::storage::kSenseLength}));
    return 0;
}

// Status 2 with no send error gives -2. After a send error the status in the block is not
// consulted.
int PassThroughResult(int sendError, const TPassThroughDirect& request) {
    return sendError != 0 ? sendError : -static_cast<int>(request.scsiStatus());
}

int ScsiPassThrough(uint8_t letter, const uint8_t* cdb, uint8_t cdbLength, int direction,
                    uint32_t dataLength, void* buffer, uint32_t timeoutSeconds) {
    if (argumentsRefused(cdb, cdbLength, dataLength, buffer)) return kResultRefused;
    return sendOnOpened(OpenVolumeHandle(letter), cdb, cdbLength, direction, dataLength, buffer,
                        timeoutSeconds);
}

int ScsiPassThroughByDrive(int driveNumber, const uint8_t* cdb, uint8_t cdbLength, int direction,
                           uint32_t dataLength, void* buffer, uint32_t timeoutSeconds) {
    if (argumentsRefused(cdb, cdbLength, dataLength, buffer)) return kResultRefused;
    return sendOnOpened(OpenPhysicalDriveHandle(driveNumber), cdb, cdbLength, direction,
                        dataLength, buffer, timeoutSeconds);
}

int ScsiPassThroughByHandle(const DeviceHandle& handle, const uint8_t* cdb, uint8_t cdbLength,
                            int direction, uint32_t dataLength, void* buffer,
                            uint32_t timeoutSeconds) {
    // An empty handle counts as a refused argument, 1, not as a failed open, since opening was the
    // caller's task.
    if (!handle || argumentsRefused(cdb, cdbLength, dataLength, buffer)) return kResultRefused;
    if (!directionValid(direction)) return kResultBadDirection;
    return sendOnHandle(handle, cdb, cdbLength, direction, dataLength, buffer, timeoutSeconds);
}
