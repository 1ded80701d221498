// The backend of real USB drives on Linux. Vendor commands need root or CAP_SYS_RAWIO, the
// dismount CAP_SYS_ADMIN.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/storage/sg/letters.h"
#include "platform/storage/sg/sg_handle.h"
#include "platform/storage/sg/system_disks.h"
#include "platform/storage/storage.h"

namespace plat::storage::sg {

// What the backend asks of the host, replaced by tests: how a node opens, what the system uses
// of its disks, and how a request reaches the device.
struct SgHost {
    NodeOpener open = openDeviceNode;
    std::function<SystemFiles()> system = readSystemFiles;
    RequestCarrier carry = sendRequest;
};

class SgBackend : public Backend {
public:
    // sysBlock and devFolder are "/sys/block" and "/dev" but for tests. Device changes are found
    // by scanning sysBlock every pollMs. Disks the running system uses get no letter.
    SgBackend(std::filesystem::path sysBlock, std::filesystem::path devFolder, uint32_t pollMs, SgHost host = {});
    ~SgBackend() override;

    uint32_t presentLetters() override;
    std::optional<Identity> identity(char letter) override;
    std::optional<Identity> physicalIdentity(int driveNumber) override;
    std::unique_ptr<Handle> openLetter(char letter) override;
    std::unique_ptr<Handle> openPhysical(int driveNumber) override;
    std::optional<std::string> nodeName(char letter) override;

private:
    // Rescans and publishes the letters that came and went; the present mask.
    uint32_t refresh();
    std::optional<Lettered> find(char letter);
    // The scanned disks that are not the system's own.
    std::vector<UsbDisk> scanLineDisks();
    // A handle on the found disk once the opened node is shown to be that disk still.
    std::unique_ptr<Handle> open(const std::optional<Lettered>& found);
    void poll(std::stop_token stop);

    const std::filesystem::path sysBlock_;
    const std::filesystem::path devFolder_;
    const uint32_t pollMs_;
    const SgHost host_;
    std::mutex lock_;
    std::vector<Lettered> letters_;
    std::mutex pollLock_;
    std::condition_variable_any pollWake_;
    std::jthread poller_;
};

}  // namespace plat::storage::sg
