#include "device/volume_lock.h"

#include "platform/sys/clock.h"

namespace {

constexpr int kVolumeControlTries = 2;
constexpr uint32_t kVolumeControlPauseMs = 300;
constexpr uint32_t kSettlePauseMs = 10;

constexpr int kMediaClassFloppy = 0;
constexpr int kMediaClassOther = 1;
constexpr int kMediaClassNoGeometry = 2;
constexpr int kMediaClassRemovable = 15;
constexpr uint32_t kLastFloppyMediaType = 10;

template <typename Control>
int tryTwice(const DeviceHandle& handle, Control control) {
    if (!handle) return plat::storage::kErrorInvalid;
    int error = 0;
    for (int tried = 0; tried < kVolumeControlTries; ++tried) {
        error = control(handle.platform());
        if (error == 0) return 0;
        plat::sleepMs(kVolumeControlPauseMs);
    }
    return error;
}

}  // namespace

DeviceHandle OpenVolume(uint8_t letter) { return OpenVolumeHandle(letter); }

void CloseVolume(DeviceHandle& handle) { handle.close(); }

int LockVolume(const DeviceHandle& handle) {
    return tryTwice(handle, [](plat::storage::Handle& h) { return h.lock(); });
}

int DismountVolume(const DeviceHandle& handle) {
    if (!handle) return plat::storage::kErrorInvalid;
    return handle.platform().dismount();
}

int UnlockVolume(const DeviceHandle& handle) {
    return tryTwice(handle, [](plat::storage::Handle& h) { return h.unlock(); });
}

int OpenLockVolume(int mode, int letterOrDrive, DeviceHandle& handle) {
    handle.close();
    if (mode == kVolumeByLetter)
        handle = OpenVolume(static_cast<uint8_t>(letterOrDrive));
    else if (mode == kVolumeByDrive)
        handle = OpenPhysicalDriveHandle(letterOrDrive);
    else
        return 1;
    if (!handle) return 2;
    if (mode == kVolumeByLetter && (LockVolume(handle) != 0 || DismountVolume(handle) != 0)) {
        CloseVolume(handle);
        return 3;
    }
    plat::sleepMs(kSettlePauseMs);
    return 0;
}

int UnlockCloseVolume(int mode, DeviceHandle& handle) {
    if (mode == kVolumeByLetter && UnlockVolume(handle) != 0) {
        CloseVolume(handle);
        return 4;
    }
    CloseVolume(handle);
    plat::sleepMs(kSettlePauseMs);
    return 0;
}

int GetDriveMediaClass(uint8_t letter) {
    DeviceHandle handle = OpenVolume(letter);
    if (!handle) return kMediaClassOther;
    auto identity = plat::storage::backend().identity(static_cast<char>(letter));
    CloseVolume(handle);
    if (!identity) return kMediaClassNoGeometry;
    uint32_t media = identity->mediaType;
    if (media >= 1 && media <= kLastFloppyMediaType) return kMediaClassFloppy;
    return media == plat::storage::kMediaRemovable ? kMediaClassRemovable : kMediaClassOther;
}
