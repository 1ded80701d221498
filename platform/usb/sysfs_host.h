// The USB tree of the kernel's sysfs (/sys/bus/usb/devices, or a copy of its shape in a test):
//   host controller n   the root hub "usb<n+1>"; its driver key names the controller device above
//                       the root hub ("<driver>\<device>")
//   a hub's ports       "maxchild"; port i is the device folder "<hub>.i" ("<bus>-i" below a root
//                       hub), connected when it exists
//   a device            its "descriptors" file (device descriptor, then the configurations), its
//                       strings from "manufacturer", "product", "serial", "configuration" and
//                       each interface's "interface" (the default language only); driver key
//                       "<driver>\<folder>"
//   the device tree     controllers, USB devices, interfaces, SCSI hosts, targets, LUNs and their
//                       block disks; a disk node has its LUN's driver key and class.
// A short or malformed file gives what it holds and never more.
#pragma once

#include <filesystem>

#include "platform/usb/usb.h"

namespace plat::usb {

class SysfsHost : public Host {
public:
    explicit SysfsHost(std::filesystem::path devices = "/sys/bus/usb/devices");
    std::unique_ptr<Controller> openController(int number) override;
    std::unique_ptr<Hub> openHub(const std::string& name) override;
    DeviceTree deviceTree() override;

private:
    std::filesystem::path devices_;
};

}  // namespace plat::usb
