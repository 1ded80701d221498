// Disks the running system itself uses: a disk that holds "/", "/boot", "/usr", "/var", "/home",
// the program's working folder or an active swap area is never given a letter, never locked and
// never unmounted, whatever bus it hangs on.
#pragma once

#include <filesystem>
#include <string>

#include "platform/storage/sg/usb_disks.h"

namespace plat::storage::sg {

// What the system shows of its own use: the texts of /proc/self/mountinfo and /proc/swaps and
// the working folder.
struct SystemFiles {
    std::string mountinfo;
    std::string swaps;
    std::string workingFolder;
};

// The running system's files, read now.
SystemFiles readSystemFiles();

// Whether the disk (or one of its partitions) holds a file system or swap area the system uses.
// sysBlock is where the disk's sysfs folder is, to tell its partitions by name.
bool usedBySystem(const UsbDisk& disk, const SystemFiles& system, const std::filesystem::path& sysBlock);

}  // namespace plat::storage::sg
