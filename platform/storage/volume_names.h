// Names of the volume on a drive letter, in the forms Windows gives them: the volume name
// "\\?\Volume{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}\" (here derived from the letter's device
// identifier and LUN, so it stays the same while the drive stays), the volume path name (the
// root "X:\" a path lies on) and the device name of "X:" (the backend's node name).
#pragma once

#include <optional>
#include <string>

namespace plat::storage {

// mountPoint "X:\" of a present letter; nullopt otherwise.
std::optional<std::string> volumeNameForMountPoint(const std::string& mountPoint);
// "X:\" for "X:" or "X:\..." of a present letter; nullopt otherwise.
std::optional<std::string> volumePathName(const std::string& path);
// drive "X:" of a present letter.
std::optional<std::string> deviceName(const std::string& drive);

}  // namespace plat::storage
