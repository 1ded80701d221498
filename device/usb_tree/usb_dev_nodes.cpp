// The device tree: finding a device's node by its driver key and walking the nodes below it,
// where a node whose driver key the letter map knows gives its drive letter to the record.
#include <cstdio>
#include <cstring>

#include "device/usb_instance.h"
#include "device/usb_tree/usb_device_tree.h"

namespace {

constexpr std::size_t kDriverKeyBuffer = 460;  // the node's driver key is read into this many bytes

}  // namespace

void CUsbDeviceTree::ConnectLocalMachine() {
    if (!Machine) Machine = host_.deviceTree();
}

// Depth first from the root: child, then sibling, else up to the first parent with a sibling.
int CUsbDeviceTree::FindDevNodeByDriverKey(const std::string& driverKey) const {
    if (!Machine || Machine->nodes.empty()) return -1;
    const auto& nodes = Machine->nodes;
    int n = 0;
    while (n >= 0) {
        const plat::usb::DevNode& node = nodes[static_cast<std::size_t>(n)];
        if (!node.driverKey.empty() && EqualNoCase(node.driverKey, driverKey)) return n;
        if (node.child >= 0) {
            n = node.child;
            continue;
        }
        while (n >= 0 && nodes[static_cast<std::size_t>(n)].sibling < 0) n = nodes[static_cast<std::size_t>(n)].parent;
        if (n >= 0) n = nodes[static_cast<std::size_t>(n)].sibling;
    }
    return -1;
}

std::optional<std::string> CUsbDeviceTree::DriverKeyToDeviceDesc(const std::string& driverKey) const {
    const int n = FindDevNodeByDriverKey(driverKey);
    if (n < 0 || Machine->nodes[static_cast<std::size_t>(n)].description.empty()) return std::nullopt;
    return Machine->nodes[static_cast<std::size_t>(n)].description;
}

void CUsbDeviceTree::WalkDeviceSubtree(int node, int item, const std::string& searchText) {
    if (!Machine) return;
    for (int n = node; n >= 0 && !StopFlag; n = Machine->nodes[static_cast<std::size_t>(n)].sibling) {
        const plat::usb::DevNode& d = Machine->nodes[static_cast<std::size_t>(n)];
        if (!d.classGuid.empty()) {
            const std::string text = DescribeDevNode(n);
            if (TreeView) {
                TreeView->InsertItem(item, text);
                TreeView->Expand(item);
            }
        }
        WalkDeviceSubtree(d.child, item, searchText);
        if (StartsWithNoCase(d.driverKey, searchText)) StopFlag = 1;
    }
}

std::string CUsbDeviceTree::DescribeDevNode(int node) {
    const plat::usb::DevNode& d = Machine->nodes[static_cast<std::size_t>(node)];
    const std::string driverKey = d.driverKey.substr(0, kDriverKeyBuffer - 1);
    const int entry = driverKey.empty() ? -1 : DriveMap.FindDriveMapEntry(driverKey);
    if (entry >= 0 && CurrentRecord) {
        TUsbPortRecord& r = *CurrentRecord;
        if (r.DriverKeyCount < kUsbMaxDriverKeys) {
            std::snprintf(r.DriverKeys[r.DriverKeyCount], sizeof r.DriverKeys[0], "%s", driverKey.c_str());
            ++r.DriverKeyCount;
        }
        const char letter = DriveMap.Entries[static_cast<std::size_t>(entry)].Letters[0];
        const std::size_t used = std::strlen(r.DriveLetters);
        if (letter != 0 && used < kUsbMaxLetters) r.DriveLetters[used] = letter;
    }
    const std::string& name = !d.friendlyName.empty() ? d.friendlyName
                              : !d.description.empty() ? d.description
                                                       : std::string("Unknown Device");
    return name + "-" + driverKey;
}
