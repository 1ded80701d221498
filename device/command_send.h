// How the command wrappers reach a drive: by letter, by physical drive number, by a selector of
// the two, or on an open handle with retries while the device answers with a SCSI status.
#pragma once

#include <cstdint>

#include "device/cdb.h"
#include "device/passthrough.h"

// The selector of the `_All` wrappers.
inline constexpr int kSelectLetter = 0;
inline constexpr int kSelectDrive = 1;

// Time-out of every command unless its own is given.
inline constexpr uint32_t kDefaultTimeoutSeconds = 10;

int SendToLetter(uint8_t letter, const Cdb& cdb, int direction, uint32_t length, void* buffer,
                 uint32_t timeoutSeconds = kDefaultTimeoutSeconds);
// Selector 0 sends by letter, 1 by physical drive number; any other gives 255 and sends nothing.
int SendBySelector(int selector, int letterOrDrive, const Cdb& cdb, int direction,
                   uint32_t length, void* buffer,
                   uint32_t timeoutSeconds = kDefaultTimeoutSeconds);
int SendOnHandle(const DeviceHandle& handle, const Cdb& cdb, int direction, uint32_t length,
                 void* buffer, uint32_t timeoutSeconds = kDefaultTimeoutSeconds);

// Opens by selector as SendBySelector does; empty for a bad selector or a failed open.
DeviceHandle OpenBySelector(int selector, int letterOrDrive);

struct RetryPolicy {
    int retries;            // tries after the first
    uint32_t pauseMs;       // pause before each retry
    bool zeroReply;         // zero the reply buffer before each try
};

// Builds a fresh block and sends it on the handle; tries again after a pause while the request
// completes with a non-zero SCSI status and retries are left. A request that fails outright is
// not retried. The result of the last try.
int SendWithRetries(const DeviceHandle& handle, const Cdb& cdb, uint8_t dataIn, uint32_t length,
                    void* buffer, uint32_t timeoutSeconds, RetryPolicy policy);
