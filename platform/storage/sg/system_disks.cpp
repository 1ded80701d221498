#include "platform/storage/sg/system_disks.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/storage/sg/mounts.h"

namespace plat::storage::sg {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSystemFolders[] = {"/", "/boot", "/usr", "/var", "/home"};

std::string readAll(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isDiskDevice(const UsbDisk& disk, const std::string& devNumber) {
    return devNumber == disk.devNumber ||
           std::find(disk.partitions.begin(), disk.partitions.end(), devNumber) != disk.partitions.end();
}

// Whether folder lies on the file system mounted at mountPoint.
bool inside(const std::string& folder, const std::string& mountPoint) {
    if (mountPoint == "/") return true;
    return folder.rfind(mountPoint, 0) == 0 && (folder.size() == mountPoint.size() || folder[mountPoint.size()] == '/');
}

// The mount that holds the working folder: the one with the longest mount point around it.
std::string workingFolderDevice(const std::vector<Mount>& mounts, const std::string& folder) {
    const Mount* best = nullptr;
    for (const Mount& m : mounts)
        if (inside(folder, m.mountPoint) && (!best || m.mountPoint.size() >= best->mountPoint.size())) best = &m;
    return best ? best->devNumber : std::string();
}

// Whether an active swap area (a line of /proc/swaps after its header) is the disk or one of
// its partitions, by node name ("/dev/sdb2").
bool swapsOn(const UsbDisk& disk, const std::string& swaps, const fs::path& sysBlock) {
    std::istringstream lines(swaps);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string path;
        if (!(fields >> path)) continue;
        const std::string name = fs::path(path).filename().string();
        std::error_code ec;
        if (name == disk.node || (!name.empty() && fs::exists(sysBlock / disk.node / name / "partition", ec))) return true;
    }
    return false;
}

}  // namespace

SystemFiles readSystemFiles() {
    std::error_code ec;
    return {readAll("/proc/self/mountinfo"), readAll("/proc/swaps"), fs::current_path(ec).string()};
}

bool usedBySystem(const UsbDisk& disk, const SystemFiles& system, const fs::path& sysBlock) {
    const std::vector<Mount> mounts = parseMountinfo(system.mountinfo);
    for (const Mount& m : mounts) {
        if (!isDiskDevice(disk, m.devNumber)) continue;
        if (std::find(std::begin(kSystemFolders), std::end(kSystemFolders), m.mountPoint) != std::end(kSystemFolders))
            return true;
    }
    const std::string working = workingFolderDevice(mounts, system.workingFolder);
    return (!working.empty() && isDiskDevice(disk, working)) || swapsOn(disk, system.swaps, sysBlock);
}

}  // namespace plat::storage::sg
