// The USB topology of the emulated drives, through the same interface as the host's sysfs tree:
// one host controller, its root hub "usb1" with a port per drive (port n + 1 for drive n), each
// attached drive a mass-storage device with the USB identity of its information block (VID, PID,
// serial number; the inquiry vendor and product as its manufacturer and product strings), and in
// the device tree one disk node per present LUN carrying the LUN's driver key, so a walk leads
// from each port to the drive's letters.
#pragma once

#include "emulator/backend/emulator_backend.h"
#include "platform/usb/usb.h"

namespace emu {

class EmulatorUsbHost : public plat::usb::Host {
public:
    // The backend must outlive the host and every controller and hub it opened.
    explicit EmulatorUsbHost(EmulatorBackend& backend) : backend_(backend) {}
    std::unique_ptr<plat::usb::Controller> openController(int number) override;
    std::unique_ptr<plat::usb::Hub> openHub(const std::string& name) override;
    plat::usb::DeviceTree deviceTree() override;

private:
    EmulatorBackend& backend_;
};

}  // namespace emu
