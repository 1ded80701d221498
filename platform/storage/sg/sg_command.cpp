/*
 * Translates in both directions between the storage layer's Command and Reply and the kernel's
 * sg_io_hdr_t. A command passes checkCommand first, since buildRequest relies on its limits; after
 * the ioctl, mapResult reads the same request back. The request only points to the CDB, data and
 * sense buffers, so these must live until mapResult has returned.
 */
#include "platform/storage/sg/sg_command.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace plat::storage::sg {
namespace {

// Host adapter and driver answers of the SCSI mid-layer (scsi.h).
constexpr unsigned kHostNoConnect = 0x01;
constexpr unsigned kHostTimeOut = 0x03;
constexpr unsigned kDriverErrorMask = 0x07;   // 0x08 only says that sense data are present
constexpr unsigned kDriverTimeOut = 0x06;
// The request counts milliseconds in an unsigned int. With 32 bits the limit is 4294967 seconds,
// which gives 4294967000 and does not wrap.
constexpr uint32_t kMaxTimeoutSeconds = UINT_MAX / 1000;

int hostError(unsigned hostStatus) {
    if (hostStatus == kHostTimeOut) return kErrorTimedOut;
    if (hostStatus == kHostNoConnect) return kErrorNoDevice;
    return kErrorIo;
}

int driverError(unsigned driverStatus) {
    return (driverStatus & kDriverErrorMask) == kDriverTimeOut ? kErrorTimedOut : kErrorIo;
}

int dataDirection(const Command& command) {
    // A data direction with length 0 becomes a request without data, so a null buffer is no
    // problem there.
    if (command.length == 0 || command.direction == kNoData) return SG_DXFER_NONE;
    return command.direction == kDataOut ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
}

}  // namespace

int checkCommand(const Command& command) {
    bool directionKnown = command.direction == kDataOut || command.direction == kDataIn ||
                          command.direction == kNoData;
    // A no-data command may carry a length without a buffer; buildRequest then sends length 0.
    bool lengthFits = command.length <= kMaxTransfer &&
                      (command.length == 0 || command.buffer != nullptr || command.direction == kNoData);
    bool cdbFits = command.cdb != nullptr && command.cdbLength >= 1 &&
                   command.cdbLength <= kMaxCdbLength;
    return directionKnown && lengthFits && cdbFits ? 0 : kErrorInvalid;
}

sg_io_hdr_t buildRequest(const Command& command, uint8_t* sense) {
    sg_io_hdr_t request;
    // Fields not set below must be zero, as the kernel reads the whole structure.
    std::memset(&request, 0, sizeof request);
    request.interface_id = 'S';
    request.cmd_len = static_cast<unsigned char>(command.cdbLength);
    request.cmdp = const_cast<unsigned char*>(command.cdb);
    request.dxfer_direction = dataDirection(command);
    request.dxfer_len = request.dxfer_direction == SG_DXFER_NONE ? 0 : command.length;
    request.dxferp = request.dxfer_direction == SG_DXFER_NONE ? nullptr : command.buffer;
    request.mx_sb_len = kSenseLength;
    request.sbp = sense;
    request.timeout = std::min(command.timeoutSeconds, kMaxTimeoutSeconds) * 1000;
    return request;
}

Reply mapResult(const sg_io_hdr_t& request, int ioctlResult, int ioctlErrno) {
    Reply reply;
    // The layers are asked from the outside in: after a failed ioctl the status fields mean
    // nothing, and after a host or driver error the SCSI status does not count.
    if (ioctlResult < 0)
        reply.transportError = ioctlErrno > 0 ? ioctlErrno : kErrorIo;
    else if (request.host_status != 0)
        reply.transportError = hostError(request.host_status);
    else if ((request.driver_status & kDriverErrorMask) != 0)
        reply.transportError = driverError(request.driver_status);
    if (reply.transportError != 0) return reply;
    // A SCSI status other than good is no transport error; it goes to the caller together with the
    // sense data.
    reply.status = request.status;
    reply.senseLength = std::min<uint32_t>(request.sb_len_wr, kSenseLength);
    if (request.sbp != nullptr) std::memcpy(reply.sense, request.sbp, reply.senseLength);
    // resid is what was not moved: 512 requested with resid 476 gives 36. A negative resid counts
    // as 0, and the clamp keeps a resid above the length from giving a negative count.
    int moved = static_cast<int>(request.dxfer_len) - std::max(request.resid, 0);
    reply.transferred = static_cast<uint32_t>(std::clamp(moved, 0, static_cast<int>(request.dxfer_len)));
    return reply;
}

}  // namespace plat::storage::sg
