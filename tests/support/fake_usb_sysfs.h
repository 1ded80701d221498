// A small copy of the kernel's USB tree in a temporary folder: device folders below
// devices/pci0000:00/<controller>, and the links to them in bus/usb/devices, with the files the
// USB host reads (descriptors, maxchild, strings, driver links, SCSI LUNs and block disks).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fakeusb {

namespace fs = std::filesystem;

// The defaults describe mass storage (class 8); the hubs below pass class 9. A string index of 0
// means that the interface has no name.
struct Interface {
    uint8_t number = 0;
    uint8_t interfaceClass = 8;
    uint8_t stringIndex = 0;
};

// The type picks the driver link, and the node becomes the folder name below the LUN's block
// folder.
struct Lun {
    int lun = 0;
    int type = 0;  // 0 disk, 5 CD-ROM
    std::string node;  // "sdb"
};

// Builds the 18 bytes of a USB device descriptor. Two-byte values go low byte first, so vid 0x1e3d
// is stored as 3d 1e. A string index of 0 says that the device has no such string.
inline std::vector<uint8_t> deviceDescriptor(uint8_t deviceClass, uint16_t vid, uint16_t pid, uint8_t manufacturer,
                                             uint8_t product, uint8_t serial) {
    return {18,   1,    0x00, 0x02, deviceClass, 0, 0, 64, uint8_t(vid), uint8_t(vid >> 8), uint8_t(pid),
            uint8_t(pid >> 8), 0x00, 0x01, manufacturer, product, serial, 1};
}

// One configuration (value 1, string 4) with its interfaces, each with two bulk endpoints.
inline std::vector<uint8_t> configuration(const std::vector<Interface>& interfaces, uint8_t stringIndex = 4) {
    // Bytes 2 and 3 hold the total length, which is known only after the interfaces have been
    // added, so they start as zero.
    std::vector<uint8_t> c = {9, 2, 0, 0, uint8_t(interfaces.size()), 1, stringIndex, 0x80, 50};
    for (const Interface& i : interfaces) {
        const std::vector<uint8_t> d = {9, 4, i.number, 0, 2, i.interfaceClass, 6, 0x50, i.stringIndex};
        c.insert(c.end(), d.begin(), d.end());
        // 0x81 is endpoint 1 towards the host and 0x02 is endpoint 2 away from it; the size bytes
        // 00 02 mean 512.
        for (uint8_t ep : {uint8_t(0x81), uint8_t(0x02)}) {
            const std::vector<uint8_t> e = {7, 5, ep, 2, 0x00, 0x02, 0};
            c.insert(c.end(), e.begin(), e.end());
        }
    }
    // One interface gives 9 + 9 + 2 * 7 = 32 bytes, stored as 32 and 0.
    c[2] = uint8_t(c.size());
    c[3] = uint8_t(c.size() >> 8);
    return c;
}

// Build the tree from the top: controller() first, then hub(), then the devices, because each port
// path is placed below a parent whose link must already exist. The object owns the temporary
// folder, so paths it has returned are of use only while it lives.
class Sysfs {
public:
    Sysfs() : root_(folder_.path()) { fs::create_directories(devices()); }

    fs::path devices() const { return root_ / "bus/usb/devices"; }
    fs::path root() const { return root_; }

    // Ends the text with a newline, as the kernel's attribute files do; writeBytes() adds nothing,
    // since descriptors are read as raw bytes.
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
    static void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // The link's last component carries the driver name. Its target need not exist, but a second
    // call for the same folder throws because the link is already there.
    void bindDriver(const fs::path& folder, const std::string& driver) {
        fs::create_directories(folder);
        fs::create_directory_symlink(root_ / "bus/usb/drivers" / driver, folder / "driver");
    }

    // Root hub usb<bus> below a controller device with its driver.
    fs::path controller(int bus, int ports, const std::string& device = "0000:00:14.0") {
        // Each call needs its own device name as well as its own bus number: binding the driver to
        // the same controller folder twice throws.
        const fs::path pci = root_ / "devices/pci0000:00" / device;
        bindDriver(pci, "xhci_hcd");
        const fs::path hub = pci / ("usb" + std::to_string(bus));
        placeDevice(hub, "usb" + std::to_string(bus));
        write(hub / "maxchild", std::to_string(ports));
        writeBytes(hub / "descriptors", concat(deviceDescriptor(9, 0x1d6b, 2, 3, 2, 1), configuration({{0, 9}}, 0)));
        write(hub / "product", "xHCI Host Controller");
        return hub;
    }

    fs::path hub(const std::string& portPath, int ports) {
        const fs::path h = placeDevice(parentOf(portPath) / portPath, portPath);
        write(h / "maxchild", std::to_string(ports));
        writeBytes(h / "descriptors", concat(deviceDescriptor(9, 0x05e3, 0x0608, 0, 1, 0), configuration({{0, 9}}, 0)));
        write(h / "product", "USB2.0 Hub");
        return h;
    }

    // A device with the given descriptors and strings by file name ("manufacturer", ...).
    fs::path device(const std::string& portPath, const std::vector<uint8_t>& descriptors,
                    const std::vector<std::pair<std::string, std::string>>& strings = {}) {
        const fs::path d = placeDevice(parentOf(portPath) / portPath, portPath);
        writeBytes(d / "descriptors", descriptors);
        for (const auto& [file, text] : strings) write(d / file, text);
        return d;
    }

    // A mass-storage device with its interface, SCSI host and LUNs.
    fs::path massStorage(const std::string& portPath, const std::string& serial, const std::vector<Lun>& luns,
                         int scsiHost = 6) {
        std::vector<std::pair<std::string, std::string>> strings = {
            {"manufacturer", "TRX"}, {"product", "Flash Disk"}, {"configuration", "Mass Storage"}};
        // Without a serial there is neither a file nor a string index (0 instead of 3), so the
        // descriptor and the folder tell the same story.
        if (!serial.empty()) strings.push_back({"serial", serial});
        const fs::path d = device(portPath,
                                  concat(deviceDescriptor(0, 0x1e3d, 0x6025, 1, 2, serial.empty() ? 0 : 3),
                                         configuration({{0, 8, 5}})),
                                  strings);
        // The suffix means configuration 1, interface 0, and has to match the values written into
        // the descriptors above.
        const fs::path interface = d / (portPath + ":1.0");
        bindDriver(interface, "usb-storage");
        write(interface / "interface", "Bulk-Only");
        const std::string h = std::to_string(scsiHost);
        for (const Lun& l : luns) {
            // With host 6 and LUN 1 this gives host6/target6:0:0/6:0:0:1 below the interface
            // folder.
            const fs::path lun = interface / ("host" + h) / ("target" + h + ":0:0") / (h + ":0:0:" + std::to_string(l.lun));
            bindDriver(lun, l.type == 5 ? "sr" : "sd");
            // Vendor and model are padded with spaces to 8 and 16 characters, the fixed widths of
            // a SCSI inquiry.
            write(lun / "vendor", "TRX     ");
            write(lun / "model", "Flash Disk      ");
            write(lun / "type", std::to_string(l.type));
            // Writing this file also creates the block folder and the node folder above it. The
            // number is the same for each LUN, so only the node name tells them apart.
            write(lun / "block" / l.node / "dev", "8:16");
        }
        return d;
    }

    static std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

private:
    // bindDriver() runs first because it creates the real folder, which the link then points to.
    fs::path placeDevice(const fs::path& real, const std::string& name) {
        bindDriver(real, "usb");
        fs::create_directory_symlink(real, devices() / name);
        return real;
    }
    // The folder of the hub a port path hangs on: "1-2.3" -> "1-2", "1-2" -> "usb1".
    fs::path parentOf(const std::string& portPath) const {
        const std::size_t dot = portPath.rfind('.');
        // Cutting at the last dot climbs one hub at a time: "1-2.3.4" hangs on "1-2.3". Without a
        // dot, the part before the dash is the bus.
        const std::string parent =
            dot == std::string::npos ? "usb" + portPath.substr(0, portPath.find('-')) : portPath.substr(0, dot);
        // Follows the link to the real folder, so that children nest below their hub and not below
        // bus/usb/devices. It throws if the parent has not been placed yet.
        return fs::canonical(devices() / parent);
    }

    // Must stay declared before root_, which the constructor initialises from its path.
    txktest::TempFolder folder_;
    fs::path root_;
};

}  // namespace fakeusb
