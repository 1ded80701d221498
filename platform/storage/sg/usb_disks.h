// The whole-disk nodes of USB-attached SCSI disks and CD-ROMs, as sysfs shows them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plat::storage::sg {

struct UsbDisk {
    std::string node;                     // "sdb", "sr0": /dev/<node>
    std::string devNumber;                // "8:16"
    std::vector<std::string> partitions;  // device numbers of its partitions
    std::string portPath;                 // the USB device's port path, "1-2.3"
    uint8_t lun = 0;                      // from the SCSI address H:C:T:L
    uint8_t peripheralType = 0;           // 0 disk, 5 CD-ROM
    bool removable = false;
    std::string vendor;                   // INQUIRY texts, blank-padded to 8, 16 and 4
    std::string model;
    std::string revision;
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::string serial;                   // empty when the USB device has none
};

// Scans a /sys/block folder; disks not on a USB bus are left out. In no particular order.
std::vector<UsbDisk> scanUsbDisks(const std::filesystem::path& sysBlock = "/sys/block");

// The disk of one whole-disk node ("sdb") as sysfs shows it now; nothing when it is gone or not
// on a USB bus.
std::optional<UsbDisk> scanUsbDisk(const std::filesystem::path& sysBlock, const std::string& node);

// Orders port paths by their numbers ("1-2" before "1-10").
bool portPathBefore(const std::string& a, const std::string& b);

}  // namespace plat::storage::sg
