// The device tree of the sysfs host: below each controller its root hub and, folder by folder,
// the USB devices, their interfaces, SCSI hosts, targets, LUNs and block disks.
#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/storage/sg/letters.h"
#include "platform/storage/sg/usb_disks.h"
#include "platform/usb/driver_keys.h"
#include "platform/usb/sysfs_files.h"
#include "platform/usb/sysfs_host.h"

namespace plat::usb {
namespace fs = std::filesystem;
namespace {

enum class Kind { kUsbDevice, kInterface, kScsiHost, kTarget, kLun, kDisk };

bool digitsOnly(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// What a subfolder of a folder of `parent` kind is, if it is a node of the tree.
std::optional<Kind> childKind(Kind parent, const std::string& name) {
    // A USB device folder such as "1-2.3" has no colon, while an interface of it, "1-2.3:1.0", has
    // one.
    const bool hasColon = name.find(':') != std::string::npos;
    switch (parent) {
    case Kind::kUsbDevice:
        // The leading digit and the dash keep out the other folders of a device, such as "power"
        // or "ep_00".
        if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) && name.find('-') != std::string::npos)
            return hasColon ? Kind::kInterface : Kind::kUsbDevice;
        return std::nullopt;
    case Kind::kInterface:
        // A bare "host" is refused too, since digitsOnly is false for the empty rest.
        return name.rfind("host", 0) == 0 && digitsOnly(name.substr(4)) ? std::optional(Kind::kScsiHost) : std::nullopt;
    case Kind::kScsiHost:
        return name.rfind("target", 0) == 0 ? std::optional(Kind::kTarget) : std::nullopt;
    case Kind::kTarget:
        // A LUN folder is named host:channel:target:lun, as in "2:0:0:1", so it has three colons.
        return std::count(name.begin(), name.end(), ':') == 3 ? std::optional(Kind::kLun) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Gives the real folders inside a folder, sorted. A folder that is missing or cannot be read gives
// an empty list, because the error code overload of the iterator then starts at its end.
std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // Links are left out: sysfs uses them to point elsewhere in its tree, even back up, so
        // following them could repeat nodes or never end.
        if (!entry.is_symlink(ec) && entry.is_directory(ec)) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        const std::string x = a.filename().string(), y = b.filename().string();
        // The order of portPathBefore counts when it puts exactly one of the two names first.
        // Otherwise plain text order decides, so the result does not depend on the order in which
        // the folder is listed.
        if (storage::sg::portPathBefore(x, y) != storage::sg::portPathBefore(y, x))
            return storage::sg::portPathBefore(x, y);
        return x < y;
    });
    return found;
}

// The fallback also stands in for a line that is blank once trimmed.
std::string text(const fs::path& file, const std::string& fallback) {
    auto line = sysfs::readLine(file);
    return line && !sysfs::trimmed(*line).empty() ? sysfs::trimmed(*line) : fallback;
}

// Walks the folders depth first. Each node is added before its children, because they need its
// index as their parent.
class TreeBuilder {
public:
    explicit TreeBuilder(DeviceTree& tree) : tree_(tree) {}

    void addUsbDevice(int parent, const fs::path& folder) {
        // A hub's devices are nested in its folder, so this call can run again inside itself. The
        // previous folder is put back at the end, so that a disk found later takes its serial from
        // the right device.
        const fs::path previous = usbDevice_;
        usbDevice_ = folder;
        DevNode node;
        node.driverKey = sysfs::driverKeyOf(folder).value_or("");
        node.description = text(folder / "product", "USB Device");
        addChildren(tree_.add(parent, node), Kind::kUsbDevice, folder);
        usbDevice_ = previous;
    }

private:
    void addChildren(int parent, Kind kind, const fs::path& folder) {
        if (kind == Kind::kLun) {
            // A LUN gets one disk node at most, however many folders "block" holds; with none
            // there, it stays without a child.
            if (!subfolders(folder / "block").empty()) addDisk(parent, folder);
            return;
        }
        for (const fs::path& sub : subfolders(folder)) {
            auto k = childKind(kind, sub.filename().string());
            if (!k) continue;
            if (*k == Kind::kUsbDevice) {
                // addUsbDevice makes the node itself, as it must also set usbDevice_ for whatever
                // lies below.
                addUsbDevice(parent, sub);
                continue;
            }
            DevNode node;
            node.driverKey = sysfs::driverKeyOf(sub).value_or("");
            node.description = *k == Kind::kInterface ? text(sub / "interface", sub.filename().string())
                               : *k == Kind::kLun
                                   ? text(sub / "vendor", "") + " " + text(sub / "model", "")
                                   : sub.filename().string();
            addChildren(tree_.add(parent, node), *k, sub);
        }
    }

    void addDisk(int parent, const fs::path& lun) {
        storage::Identity id;
        const std::string serial = text(usbDevice_ / "serial", "");
        // A device without a serial gets an instance made from its port folder name, such as
        // "1-2".
        id.deviceId = serial.empty() ? storage::sg::generatedInstance(usbDevice_.filename().string()) : serial;
        const std::string address = lun.filename().string();
        // The LUN is the number after the last colon: "2:0:0:1" gives 1.
        id.lun = static_cast<uint8_t>(std::atoi(address.substr(address.rfind(':') + 1).c_str()));
        const bool cdRom = sysfs::readNumber(lun / "type") == storage::kPeripheralCdRom;
        id.driveType = cdRom ? storage::kDriveCdRom : storage::kDriveRemovable;
        id.vendor = text(lun / "vendor", "");
        id.product = text(lun / "model", "");
        DevNode node = lunDiskNode(id);
        tree_.add(parent, std::move(node));
    }

    DeviceTree& tree_;
    // The innermost USB device being walked; addDisk reads its serial and folder name.
    fs::path usbDevice_;
};

}  // namespace

DeviceTree SysfsHost::deviceTree() {
    DeviceTree tree;
    tree.nodes[0].description = "Computer";
    TreeBuilder builder(tree);
    for (int n = 0; n < kMaxControllers; ++n) {
        std::error_code ec;
        // The entries here are links. Resolving them gives the real path, whose parent folder is
        // the controller's own device.
        const fs::path rootHub = fs::canonical(devices_ / ("usb" + std::to_string(n + 1)), ec);
        // A missing number is skipped rather than ending the loop, since bus numbers may have
        // gaps.
        if (ec || !fs::is_directory(rootHub, ec)) continue;
        DevNode controller;
        controller.driverKey = sysfs::driverKeyOf(rootHub.parent_path()).value_or("");
        controller.description = rootHub.parent_path().filename().string();
        builder.addUsbDevice(tree.add(0, controller), rootHub);
    }
    return tree;
}

}  // namespace plat::usb
