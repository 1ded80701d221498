// One SCSI command as a Linux SG_IO request, and the request's outcome as a storage Reply.
// Pure functions: no device is touched.
#pragma once

#include <scsi/sg.h>

#include <cstdint>

#include "platform/storage/storage.h"

namespace plat::storage::sg {

// 0 when the command can be sent, else kErrorInvalid (CDB length, data length, missing buffer,
// direction).
int checkCommand(const Command& command);

// The request for a checked command; sense (kSenseLength bytes) receives the device's sense data.
sg_io_hdr_t buildRequest(const Command& command, uint8_t* sense);

// The reply for a request that ioctl answered with ioctlResult (and errno ioctlErrno when it
// failed). A failed ioctl, a host or driver error or a time-out is a positive transport error;
// otherwise the SCSI status and the sense data the device sent.
Reply mapResult(const sg_io_hdr_t& request, int ioctlResult, int ioctlErrno);

}  // namespace plat::storage::sg
