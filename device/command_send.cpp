/*
 * Carries a finished command block to the pass-through layer, taking both bytes and length from
 * the Cdb. The one-shot senders differ in how the drive is named and return that layer's result
 * unchanged. The retrying sender builds its own request on an open handle, because it has to look
 * at the SCSI status to decide whether to go again.
 */
#include "device/command_send.h"

#include <cstring>

#include "platform/sys/clock.h"

int SendToLetter(uint8_t letter, const Cdb& cdb, int direction, uint32_t length, void* buffer,
                 uint32_t timeoutSeconds) {
    return ScsiPassThrough(letter, cdb.data(), cdb.length(), direction, length, buffer,
                           timeoutSeconds);
}

int SendBySelector(int selector, int letterOrDrive, const Cdb& cdb, int direction,
                   uint32_t length, void* buffer, uint32_t timeoutSeconds) {
    if (selector == kSelectLetter)
        return SendToLetter(static_cast<uint8_t>(letterOrDrive), cdb, direction, length, buffer,
                            timeoutSeconds);
    if (selector == kSelectDrive)
        return ScsiPassThroughByDrive(letterOrDrive, cdb.data(), cdb.length(), direction, length,
                                      buffer, timeoutSeconds);
    return kResultBadSelector;
}

int SendOnHandle(const DeviceHandle& handle, const Cdb& cdb, int direction, uint32_t length,
                 void* buffer, uint32_t timeoutSeconds) {
    return ScsiPassThroughByHandle(handle, cdb.data(), cdb.length(), direction, length, buffer,
                                   timeoutSeconds);
}

DeviceHandle OpenBySelector(int selector, int letterOrDrive) {
    if (selector == kSelectLetter) return OpenVolumeHandle(static_cast<uint8_t>(letterOrDrive));
    if (selector == kSelectDrive) return OpenPhysicalDriveHandle(letterOrDrive);
    return DeviceHandle();
}

int SendWithRetries(const DeviceHandle& handle, const Cdb& cdb, uint8_t dataIn, uint32_t length,
                    void* buffer, uint32_t timeoutSeconds, RetryPolicy policy) {
    for (int tried = 0;; ++tried) {
        // Bytes left by a refused try could otherwise pass for part of the next reply; buffer must
        // hold length bytes.
        if (policy.zeroReply && buffer != nullptr) std::memset(buffer, 0, length);
        TPassThroughDirect request;
        BuildPassThroughDirect(&request, cdb.length(), cdb.data(), dataIn, length,
                               timeoutSeconds, buffer);
        int sendError = SendPassThroughDirect(handle, request);
        bool deviceRefused = sendError == 0 && request.scsiStatus() != 0;
        // tried starts at 0, so retries = 2 allows three sends with two pauses between them, and
        // retries = 0 sends once without a pause.
        if (!deviceRefused || tried >= policy.retries) return PassThroughResult(sendError, request);
        plat::sleepMs(policy.pauseMs);
    }
}
