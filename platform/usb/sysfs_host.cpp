/*
 * Presents the USB folders of sysfs as controllers, hubs and ports. SysfsHost opens a controller
 * by number or a hub by folder name; a hub derives the folder of the device on a port from its own
 * name, and that name in turn opens the next hub down. Ports and devices are read anew on each
 * call, so plugging shows up without reopening.
 */
#include "platform/usb/sysfs_host.h"

#include "platform/usb/descriptors.h"
#include "platform/usb/sysfs_files.h"

namespace plat::usb {
namespace fs = std::filesystem;
namespace {

bool isFolder(const fs::path& path) {
    std::error_code ec;
    // The error_code form makes a failed lookup count as no folder instead of throwing.
    return fs::is_directory(path, ec);
}

class SysfsController : public Controller {
public:
    SysfsController(fs::path rootHub, int bus) : rootHub_(std::move(rootHub)), bus_(bus) {}
    std::optional<std::string> driverKey() override {
        std::error_code ec;
        // The entry may be a link; only its resolved path has the host controller's folder as
        // parent, and that folder carries the driver wanted here.
        const fs::path real = fs::canonical(rootHub_, ec);
        if (ec) return std::nullopt;
        return sysfs::driverKeyOf(real.parent_path());
    }
    std::optional<std::string> rootHubName() override { return "usb" + std::to_string(bus_); }

private:
    fs::path rootHub_;
    int bus_;
};

class SysfsHub : public Hub {
public:
    SysfsHub(fs::path devices, std::string name) : devices_(std::move(devices)), name_(std::move(name)) {}

    std::optional<int> portCount() override { return sysfs::readNumber(devices_ / name_ / "maxchild"); }

    std::optional<Connection> connection(int port) override {
        auto count = portCount();
        // Ports count from 1. If maxchild cannot be read, all ports fail.
        if (!count || port < 1 || port > *count) return std::nullopt;
        const fs::path device = devices_ / childName(port);
        // An empty port is a valid answer, a default Connection; nullopt is kept for a port that
        // does not exist.
        if (!isFolder(device)) return Connection{};
        return connectionOf(sysfs::descriptorsOf(device));
    }

    std::optional<std::string> driverKey(int port) override {
        // Going through connection() applies the port range check before a path is built.
        auto c = connection(port);
        if (!c || c->status != kDeviceConnected) return std::nullopt;
        return sysfs::driverKeyOf(devices_ / childName(port));
    }

    std::optional<std::string> externalHubName(int port) override {
        auto c = connection(port);
        if (!c || c->status != kDeviceConnected || !c->isHub) return std::nullopt;
        return childName(port);
    }

    std::optional<std::vector<uint8_t>> descriptorRequest(int port, const SetupPacket& setup) override {
        auto c = connection(port);
        if (!c || c->status != kDeviceConnected) return std::nullopt;
        return answerDescriptorRequest(sysfs::descriptorsOf(devices_ / childName(port)), port, setup);
    }

private:
    // "<bus>-i" below the root hub "usb<bus>", "<hub>.i" below any other hub.
    std::string childName(int port) const {
        // "usb1" with port 2 gives "1-2"; hub "1-2" with port 3 gives "1-2.3".
        if (name_.rfind("usb", 0) == 0) return name_.substr(3) + "-" + std::to_string(port);
        return name_ + "." + std::to_string(port);
    }

    fs::path devices_;
    std::string name_;
};

}  // namespace

SysfsHost::SysfsHost(fs::path devices) : devices_(std::move(devices)) {}

std::unique_ptr<Controller> SysfsHost::openController(int number) {
    if (number < 0 || number >= kMaxControllers) return nullptr;
    // Controllers count from 0 but buses from 1: controller 0 is "usb1".
    const int bus = number + 1;
    const fs::path rootHub = devices_ / ("usb" + std::to_string(bus));
    if (!isFolder(rootHub)) return nullptr;
    return std::make_unique<SysfsController>(rootHub, bus);
}

std::unique_ptr<Hub> SysfsHost::openHub(const std::string& name) {
    // The name must be a single folder name, since a slash or ".." would lead out of the devices
    // folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return nullptr;
    if (!isFolder(devices_ / name)) return nullptr;
    return std::make_unique<SysfsHub>(devices_, name);
}

}  // namespace plat::usb
