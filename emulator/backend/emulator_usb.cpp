/*
 * Answers USB topology queries for the emulated drives. The controller, the hub and the device
 * tree are made on request and keep no drive data of their own: each hub query asks the backend
 * for the drive's identities again. The hub's ports and the tree's nodes are matched by equal
 * driver keys, so a key format changed on one side must change on the other too.
 */
#include "emulator/backend/emulator_usb.h"

#include "platform/usb/descriptors.h"
#include "platform/usb/driver_keys.h"

namespace emu {
namespace {

namespace usb = plat::usb;
using plat::storage::Identity;

// The name rootHubName gives out is the one openHub accepts, and it also ends the root hub's
// driver key in the tree.
constexpr const char* kRootHub = "usb1";
constexpr const char* kControllerKey = "emulator\\controller";
constexpr uint8_t kMassStorage = 8, kScsiCommands = 6, kBulkOnly = 0x50;

// For an empty or all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the
// whole text is erased.
std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Ports count from 1 and drives from 0, so drive 0 sits on port 1, "1-1".
std::string portName(int port) { return "1-" + std::to_string(port); }

// What a drive of the family answers: a device descriptor, one configuration with one
// bulk-only mass-storage interface and its two endpoints, and three strings.
usb::DeviceDescriptors descriptorsOf(const Identity& id) {
    // String index 0 means "no string" in a device descriptor, so a drive without a serial number
    // announces none.
    const uint8_t serialIndex = id.serial.empty() ? 0 : 3;
    usb::DeviceDescriptors d;
    // Two-byte fields are little-endian: VID 0x1234 goes out as 0x34, 0x12. The configuration's
    // total length 32 is the sum 9 + 9 + 7 + 7 and must follow when a descriptor is added or
    // dropped.
    d.raw = {18, usb::kDeviceDescriptor, 0x00, 0x02, 0, 0, 0, 64,
             uint8_t(id.vid), uint8_t(id.vid >> 8), uint8_t(id.pid), uint8_t(id.pid >> 8), 0x00, 0x01,
             1, 2, serialIndex, 1,
             9, usb::kConfigurationDescriptor, 32, 0, 1, 1, 0, 0x80, 50,
             9, usb::kInterfaceDescriptor, 0, 0, 2, kMassStorage, kScsiCommands, kBulkOnly, 0,
             7, usb::kEndpointDescriptor, 0x81, 2, 0x00, 0x02, 0,
             7, usb::kEndpointDescriptor, 0x02, 2, 0x00, 0x02, 0};
    d.strings[1] = trimmed(id.vendor);
    d.strings[2] = trimmed(id.product);
    if (serialIndex) d.strings[serialIndex] = id.serial;
    return d;
}

class UsbController : public usb::Controller {
public:
    std::optional<std::string> driverKey() override { return kControllerKey; }
    std::optional<std::string> rootHubName() override { return kRootHub; }
};

class RootHub : public usb::Hub {
public:
    explicit RootHub(EmulatorBackend& backend) : backend_(backend) {}
    std::optional<int> portCount() override { return backend_.farm().count(); }
    std::optional<usb::Connection> connection(int port) override {
        if (port < 1 || port > backend_.farm().count()) return std::nullopt;
        auto luns = backend_.driveIdentities(port - 1);
        // An existing port without a drive answers with a default Connection; nullopt is kept for
        // port numbers that do not exist.
        if (luns.empty()) return usb::Connection{};
        return usb::connectionOf(descriptorsOf(luns.front()));
    }
    std::optional<std::string> driverKey(int port) override {
        auto c = connection(port);
        if (!c || c->status != usb::kDeviceConnected) return std::nullopt;
        return "usb\\" + portName(port);
    }
    std::optional<std::string> externalHubName(int) override { return std::nullopt; }
    std::optional<std::vector<uint8_t>> descriptorRequest(int port, const usb::SetupPacket& setup) override {
        if (port < 1 || port > backend_.farm().count()) return std::nullopt;
        auto luns = backend_.driveIdentities(port - 1);
        // Unlike connection, an empty port gives nullopt here, as there is no device to answer the
        // request.
        if (luns.empty()) return std::nullopt;
        return usb::answerDescriptorRequest(descriptorsOf(luns.front()), port, setup);
    }

private:
    EmulatorBackend& backend_;
};

}  // namespace

std::unique_ptr<usb::Controller> EmulatorUsbHost::openController(int number) {
    return number == 0 ? std::make_unique<UsbController>() : nullptr;
}

std::unique_ptr<usb::Hub> EmulatorUsbHost::openHub(const std::string& name) {
    return name == kRootHub ? std::make_unique<RootHub>(backend_) : nullptr;
}

usb::DeviceTree EmulatorUsbHost::deviceTree() {
    usb::DeviceTree tree;
    // One node is refilled for each add, so both fields must be set anew each time. The index add
    // returns is the parent of the next level, which fixes the order from controller down to
    // disks.
    usb::DevNode node;
    node.driverKey = kControllerKey;
    node.description = "Emulated USB host controller";
    const int controller = tree.add(0, node);
    node.driverKey = std::string("usb\\") + kRootHub;
    node.description = "USB Root Hub";
    const int rootHub = tree.add(controller, node);
    for (int drive = 0; drive < backend_.farm().count(); ++drive) {
        const std::vector<Identity> luns = backend_.driveIdentities(drive);
        // A drive without LUNs is skipped but its port number is not reused: with drive 1 away,
        // drive 2 stays on "1-3".
        if (luns.empty()) continue;
        const std::string name = portName(drive + 1);
        node.driverKey = "usb\\" + name;
        node.description = trimmed(luns.front().product);
        const int device = tree.add(rootHub, node);
        node.driverKey = "usb-storage\\" + name + ":1.0";
        node.description = "USB Mass Storage Device";
        const int interface = tree.add(device, node);
        for (const Identity& id : luns) tree.add(interface, usb::lunDiskNode(id));
    }
    return tree;
}

}  // namespace emu
