// The computer's USB host controllers, hubs and devices, and the device tree below them, asked
// the way a hub walker asks: a host controller by number, a hub by name, the device on a port of
// a hub by port number, descriptor requests to that device. One host is in use per process: the
// kernel's sysfs tree unless another was installed (the emulator's drives, a test's tree). Every
// answer is read anew; a request that cannot be answered gives nullopt.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::usb {

inline constexpr int kMaxControllers = 16;
inline constexpr std::size_t kDeviceDescriptorLength = 18;
// A descriptor request's answer starts with the port (32-bit) and the setup packet (8 bytes).
inline constexpr std::size_t kRequestHeaderLength = 12;
inline constexpr uint16_t kDefaultLanguage = 0x0409;

inline constexpr uint8_t kDeviceDescriptor = 1;
inline constexpr uint8_t kConfigurationDescriptor = 2;
inline constexpr uint8_t kStringDescriptor = 3;
inline constexpr uint8_t kInterfaceDescriptor = 4;
inline constexpr uint8_t kEndpointDescriptor = 5;
inline constexpr uint8_t kHubClass = 9;
inline constexpr uint8_t kGetDescriptorRequestType = 0x80;  // device to host, standard, device
inline constexpr uint8_t kGetDescriptor = 6;

enum ConnectionStatus : uint32_t { kNoDeviceConnected = 0, kDeviceConnected = 1 };

// What a hub knows of one of its ports.
struct Connection {
    uint32_t status = kNoDeviceConnected;
    std::array<uint8_t, kDeviceDescriptorLength> deviceDescriptor{};  // zeros past what the device gave
    bool isHub = false;
};

struct SetupPacket {
    uint8_t requestType = kGetDescriptorRequestType;
    uint8_t request = kGetDescriptor;
    uint16_t value = 0;   // descriptor type << 8 | index
    uint16_t index = 0;   // language of a string descriptor
    uint16_t length = 0;  // at most this many bytes of descriptor
};

class Controller {
public:
    virtual ~Controller() = default;
    virtual std::optional<std::string> driverKey() = 0;
    virtual std::optional<std::string> rootHubName() = 0;
};

class Hub {
public:
    virtual ~Hub() = default;
    virtual std::optional<int> portCount() = 0;
    // Ports count from 1; nullopt for a port the hub does not have.
    virtual std::optional<Connection> connection(int port) = 0;
    // The driver key of the device on the port; nullopt when none is connected.
    virtual std::optional<std::string> driverKey(int port) = 0;
    // The name to open the hub on the port with; nullopt when the port holds no hub.
    virtual std::optional<std::string> externalHubName(int port) = 0;
    // The request header followed by at most setup.length bytes of the descriptor.
    virtual std::optional<std::vector<uint8_t>> descriptorRequest(int port, const SetupPacket& setup) = 0;
};

// One node of the device tree; a text the node does not have is empty. Node 0 is the root.
struct DevNode {
    std::string driverKey;
    std::string classGuid;  // set for the disk nodes only
    std::string friendlyName;
    std::string description;
    int parent = -1;
    int child = -1;         // first child
    int sibling = -1;       // next sibling
};

struct DeviceTree {
    std::vector<DevNode> nodes;
    DeviceTree();  // the root node only
    // Appends node as the last child of parent; returns its index.
    int add(int parent, DevNode node);
};

class Host {
public:
    virtual ~Host() = default;
    // Controller 0 .. kMaxControllers - 1; nullptr when there is none.
    virtual std::unique_ptr<Controller> openController(int number) = 0;
    virtual std::unique_ptr<Hub> openHub(const std::string& name) = 0;
    virtual DeviceTree deviceTree() = 0;
};

// The host in use: the sysfs tree of /sys/bus/usb/devices, unless one was installed.
Host& host();
// Installs a host for the whole process; nullptr restores the sysfs one.
void installHost(Host* replacement);

class ScopedHost {
public:
    explicit ScopedHost(Host& h) { installHost(&h); }
    ~ScopedHost() { installHost(nullptr); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;
};

}  // namespace plat::usb
