// The mounts of a disk's nodes, and their removal (the dismount of a volume).
#pragma once

#include <string>
#include <vector>

namespace plat::storage::sg {

struct Mount {
    std::string devNumber;   // "8:17"
    std::string mountPoint;  // escapes of mountinfo decoded
};

// The mounts listed in a /proc/self/mountinfo text, in its order.
std::vector<Mount> parseMountinfo(const std::string& text);

// Unmounts every mount of the given device numbers, the latest first: 0, or the error code of
// the first unmount that failed (EBUSY while files are open on it). Never lazy.
int unmountDevices(const std::vector<std::string>& devNumbers);

// Whether any of the devices is mounted now.
bool anyMounted(const std::vector<std::string>& devNumbers);

}  // namespace plat::storage::sg
