// A drive opened for SCSI commands: the volume of a drive letter or a physical drive.
// The platform's two "no handle" values (the invalid handle and 0) are one state here: empty.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/storage/storage.h"

class DeviceHandle {
public:
    DeviceHandle() = default;
    explicit DeviceHandle(std::unique_ptr<plat::storage::Handle> open) : handle_(std::move(open)) {}

    bool isOpen() const { return handle_ != nullptr; }
    explicit operator bool() const { return isOpen(); }
    // The platform handle; only valid while isOpen().
    plat::storage::Handle& platform() const { return *handle_; }
    // Closes the drive (releasing a lock this handle holds); the handle is then empty.
    void close() { handle_.reset(); }

private:
    std::unique_ptr<plat::storage::Handle> handle_;
};

// The platform's error code for a drive that could not be opened.
inline constexpr int kOpenErrorCode = plat::storage::kErrorNoDevice;

// The volume of a drive letter; empty when it cannot be opened.
DeviceHandle OpenVolumeHandle(uint8_t letter);
// "\\.\PHYSICALDRIVE%d" (0-255); empty when it cannot be opened.
DeviceHandle OpenPhysicalDriveHandle(int driveNumber);
// Closes the handle; the variable then holds no handle.
void CloseDeviceHandle(DeviceHandle& handle);
