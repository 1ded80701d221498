// The backend of real USB drives on Linux. Vendor commands need root or CAP_SYS_RAWIO, the
// dismount CAP_SYS_ADMIN.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/storage/sg/letters.h"
#include "platform/storage/storage.h"

namespace plat::storage::sg {

class SgBackend : public Backend {
public:
    // sysBlock and devFolder are "/sys/block" and "/dev" but for tests. Device changes are found
    // by scanning sysBlock every pollMs.
    SgBackend(std::filesystem::path sysBlock, std::filesystem::path devFolder, uint32_t pollMs);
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
    std::unique_ptr<Handle> open(const std::optional<Lettered>& found);
    void poll(std::stop_token stop);

    const std::filesystem::path sysBlock_;
    const std::filesystem::path devFolder_;
    const uint32_t pollMs_;
    std::mutex lock_;
    std::vector<Lettered> letters_;
    std::mutex pollLock_;
    std::condition_variable_any pollWake_;
    std::jthread poller_;
};

}  // namespace plat::storage::sg
