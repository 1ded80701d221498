/*
 * Finds USB disks by walking sysfs: each sd or sr entry is followed to its SCSI device and from
 * there up to the USB device it hangs on. Disks with no USB device above them are left out. The
 * attributes come from three folders: the block device's own, the SCSI device's and the USB
 * device's. Scanning all disks and rescanning a single node share usbDisk, so their results can be
 * compared field by field.
 */
#include "platform/storage/sg/usb_disks.h"

#include "platform/storage/storage.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <fstream>
#include <optional>
#include <system_error>

namespace plat::storage::sg {
namespace fs = std::filesystem;
namespace {

std::string readLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    // A missing or unreadable file gives an empty line, not an error.
    std::getline(in, line);
    return line;
}

std::string padded(std::string text, size_t width) {
    // Text longer than the width is cut, so the result has exactly this length.
    text.resize(width, ' ');
    return text;
}

unsigned long number(const std::string& text, int base) {
    unsigned long value = 0;
    // Parsing stops at the first character that is no digit of the base; text without a leading
    // number leaves 0.
    std::from_chars(text.data(), text.data() + text.size(), value, base);
    return value;
}

// The USB device above a SCSI device: the nearest ancestor that has idVendor and idProduct.
std::optional<fs::path> usbDeviceAbove(fs::path at) {
    for (; at.has_relative_path() && at != at.root_path(); at = at.parent_path()) {
        // The nearest match matters, because the hubs further up have these two files as well.
        if (fs::exists(at / "idVendor") && fs::exists(at / "idProduct")) return at;
    }
    return std::nullopt;
}

std::vector<std::string> partitionsOf(const fs::path& diskDir, const std::string& node) {
    std::vector<std::string> partitions;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(diskDir, ec)) {
        std::string name = entry.path().filename().string();
        // The name test alone would not do: the partition file is what marks a subfolder as a
        // partition.
        if (name.rfind(node, 0) == 0 && fs::exists(entry.path() / "partition"))
            partitions.push_back(readLine(entry.path() / "dev"));
    }
    std::sort(partitions.begin(), partitions.end());
    return partitions;
}

std::optional<UsbDisk> usbDisk(const fs::path& diskDir) {
    std::error_code ec;
    // device is a symbolic link. It must be resolved first, or the parent folders would lead up
    // the block tree and not to the USB device.
    fs::path scsiDevice = fs::canonical(diskDir / "device", ec);
    if (ec) return std::nullopt;
    auto usb = usbDeviceAbove(scsiDevice);
    if (!usb) return std::nullopt;
    UsbDisk disk;
    disk.node = diskDir.filename().string();
    disk.devNumber = readLine(diskDir / "dev");
    disk.partitions = partitionsOf(diskDir, disk.node);
    disk.portPath = usb->filename().string();
    std::string address = scsiDevice.filename().string();
    // The folder name is host:channel:target:lun, so 6:0:0:1 gives LUN 1.
    disk.lun = static_cast<uint8_t>(number(address.substr(address.rfind(':') + 1), 10));
    disk.peripheralType = static_cast<uint8_t>(number(readLine(scsiDevice / "type"), 10));
    disk.removable = readLine(diskDir / "removable") == "1" || disk.peripheralType == kPeripheralCdRom;
    // Vendor, model and revision are filled up to the 8, 16 and 4 characters of the SCSI inquiry
    // fields.
    disk.vendor = padded(readLine(scsiDevice / "vendor"), 8);
    disk.model = padded(readLine(scsiDevice / "model"), 16);
    disk.revision = padded(readLine(scsiDevice / "rev"), 4);
    disk.vid = static_cast<uint16_t>(number(readLine(*usb / "idVendor"), 16));
    disk.pid = static_cast<uint16_t>(number(readLine(*usb / "idProduct"), 16));
    // Many devices have no serial file; the serial then stays empty and identityOf derives an
    // instance from the port path.
    if (fs::exists(*usb / "serial")) disk.serial = readLine(*usb / "serial");
    return disk;
}

bool wholeDiskNode(const std::string& name) {
    return name.rfind("sd", 0) == 0 || name.rfind("sr", 0) == 0;
}

std::vector<unsigned long> numbersIn(const std::string& text) {
    std::vector<unsigned long> numbers;
    for (size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        // Takes the whole run of digits at once: 1-10.2 gives 1, 10 and 2.
        size_t end = text.find_first_not_of("0123456789", i);
        if (end == std::string::npos) end = text.size();
        numbers.push_back(number(text.substr(i, end - i), 10));
        i = end;
    }
    return numbers;
}

}  // namespace

std::vector<UsbDisk> scanUsbDisks(const fs::path& sysBlock) {
    std::vector<UsbDisk> disks;
    std::error_code ec;
    // With ec, a folder that cannot be opened yields an empty list. The entries come in no
    // particular order.
    for (const auto& entry : fs::directory_iterator(sysBlock, ec)) {
        if (!wholeDiskNode(entry.path().filename().string())) continue;
        if (auto disk = usbDisk(entry.path())) disks.push_back(std::move(*disk));
    }
    return disks;
}

std::optional<UsbDisk> scanUsbDisk(const fs::path& sysBlock, const std::string& node) {
    if (!wholeDiskNode(node)) return std::nullopt;
    return usbDisk(sysBlock / node);
}

bool portPathBefore(const std::string& a, const std::string& b) {
    // Compared as numbers, 1-2 comes before 1-10, which plain text order would reverse. A path
    // that only continues another, such as 1-2.1 after 1-2, sorts behind it.
    return numbersIn(a) < numbersIn(b);
}

}  // namespace plat::storage::sg
