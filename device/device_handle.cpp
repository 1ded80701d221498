/*
 * Turns a drive letter or number into an owning handle through the storage backend; one out of
 * range gives an empty handle without asking the backend.
 */
#include "device/device_handle.h"

DeviceHandle OpenVolumeHandle(uint8_t letter) {
    if (!plat::storage::isLetter(static_cast<char>(letter))) return DeviceHandle();
    return DeviceHandle(plat::storage::backend().openLetter(static_cast<char>(letter)));
}

DeviceHandle OpenPhysicalDriveHandle(int driveNumber) {
    if (driveNumber < 0 || driveNumber > 255) return DeviceHandle();
    return DeviceHandle(plat::storage::backend().openPhysical(driveNumber));
}

void CloseDeviceHandle(DeviceHandle& handle) { handle.close(); }
