// A fake sysfs USB tree, a storage backend whose letters are the LUNs of that tree (identities as
// the sg backend gives them), the registry's storage keys over it, and a working folder of the
// test's own for ".\log.txt".
#pragma once

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "device/usb_tree/usb_device_tree.h"
#include "platform/registry/registry.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "platform/storage/sg/letters.h"
#include "platform/sys/debug.h"
#include "platform/usb/driver_keys.h"
#include "platform/usb/sysfs_host.h"
#include "tests/device/support/fake_backend.h"
#include "tests/support/fake_usb_sysfs.h"
#include "tests/support/temp_folder.h"

namespace usbtest {

namespace fs = std::filesystem;
namespace st = plat::storage;

// Stands in for the tree control and keeps what the scan puts into it. Item numbers start at 1,
// which leaves 0 free to mean "no parent" for items at the top level.
class RecordingView : public CUsbTreeView {
public:
    int InsertItem(int parent, const std::string& text) override {
        items.push_back({parent, text});
        return static_cast<int>(items.size());
    }
    void Expand(int item) override { expanded.push_back(item); }
    std::vector<std::pair<int, std::string>> items;  // item n is items[n - 1]
    std::vector<int> expanded;
};

// Sets up process-wide state, namely the working folder, the storage backend and the debug sink,
// so two of these fixtures cannot be live in one process at the same time.
class UsbTree : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = working_.path();
        // Must be read before the folder changes, or TearDown could not go back.
        previous_ = fs::current_path();
        fs::current_path(dir_);
        auto installed = std::make_unique<fake::Backend>();
        // The installed backend belongs to the storage layer from here on; backend_ only borrows
        // it for letter() and is valid until TearDown installs nullptr.
        backend_ = installed.get();
        st::installBackend(std::move(installed));
        plat::registry::installStorageKeys();
        plat::setDebugEnabled(true);
        plat::installDebugSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock_);
            debug_.push_back(line);
        });
    }
    // The sink captures this and has to go before the fixture does. The old working folder is
    // restored here because working_ is destroyed only after TearDown.
    void TearDown() override {
        plat::installDebugSink(nullptr);
        plat::setDebugEnabled(false);
        st::installBackend(nullptr);
        fs::current_path(previous_);
    }

    // The letter of a LUN of a sysfs USB device, as the sg backend would name it.
    void letter(char l, const std::string& portPath, const std::string& serial, uint8_t lun, bool cdRom) {
        st::Identity id;
        id.letter = l;
        id.serial = serial;
        // Without a serial number the device id is derived from the port path, so such a device is
        // still matched to its place in the tree.
        id.deviceId = serial.empty() ? st::sg::generatedInstance(portPath) : serial;
        id.lun = lun;
        id.driveType = cdRom ? st::kDriveCdRom : st::kDriveRemovable;
        id.mediaType = st::kMediaRemovable;
        id.busType = st::kBusUsb;
        id.peripheralType = cdRom ? st::kPeripheralCdRom : st::kPeripheralDisk;
        id.vid = 0x1e3d;
        id.pid = 0x6025;
        id.vendor = "TRX     ";
        id.product = "Flash Disk      ";
        id.revision = "1.00";
        backend_->letter(l).identity = id;
    }

    // Reads the log in binary so that the CR stays in each line, checks it and strips it. Without
    // a log file the result is empty.
    std::vector<std::string> logLines() const {
        std::ifstream in(dir_ / "log.txt", std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_FALSE(line.empty() || line.back() != '\r') << "each line ends in CR LF";
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    std::vector<std::string> debugLines() {
        // Returns a copy made under the lock the sink takes, so the caller can work on it freely.
        std::lock_guard<std::mutex> guard(lock_);
        return debug_;
    }

    txktest::TempFolder working_;
    fakeusb::Sysfs sysfs_;
    // Built from sysfs_, so it has to be declared after it.
    plat::usb::SysfsHost host_{sysfs_.devices()};
    fake::Backend* backend_ = nullptr;
    fs::path dir_, previous_;
    std::mutex lock_;
    std::vector<std::string> debug_;
};

inline std::string Text(const char16_t* wide) { return WideToAnsi(wide); }

}  // namespace usbtest
