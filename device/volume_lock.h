// Taking a volume away from the file system for raw writing, and giving it back.
#pragma once

#include <cstdint>

#include "device/device_handle.h"

// How OpenLockVolume reaches the drive.
inline constexpr int kVolumeByLetter = 0;   // the letter's volume, locked and dismounted
inline constexpr int kVolumeByDrive = 1;    // the physical drive, not locked

// The volume of a letter; empty when it cannot be opened.
DeviceHandle OpenVolume(uint8_t letter);
void CloseVolume(DeviceHandle& handle);
// 0 or the platform's error code. Lock and unlock make two tries, each failure followed by a
// 300 ms pause; dismount makes one.
int LockVolume(const DeviceHandle& handle);
int DismountVolume(const DeviceHandle& handle);
int UnlockVolume(const DeviceHandle& handle);

// 0 with the handle open; 1 bad mode; 2 the open failed; 3 lock or dismount failed. On every
// failure the handle is left empty.
int OpenLockVolume(int mode, int letterOrDrive, DeviceHandle& handle);
// 0; 4 when unlocking failed. The handle is closed in both cases.
int UnlockCloseVolume(int mode, DeviceHandle& handle);

// 0 floppy media, 15 removable media, 1 any other media or no drive, 2 no geometry.
int GetDriveMediaClass(uint8_t letter);
