// Emulated drives (driveCount_ of kind_) whose files lie in a folder of the test's own, which is
// the working folder while the test runs (relative paths of parameter files and output land
// there), and the virtual clock. A fixture sets driveCount_ or kind_ in its constructor.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"
#include "tests/support/temp_folder.h"

namespace txktest {

class DrivesInWorkingFolder : public ::testing::Test {
public:
    void SetUp() override {
        dir_ = temp_.emplace().path();
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        auto backend = std::make_unique<emu::EmulatorBackend>((dir_ / "drives").string(), driveCount_, kind_);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
    }
    void TearDown() override {
        plat::storage::installBackend(nullptr);
        std::filesystem::current_path(previousFolder_);
        temp_.reset();
    }

    emu::Drive& drive() { return emulator_->farm().drive(0); }
    // A file of the working folder, with the folders above it.
    void writeFile(const std::string& relative, std::string_view bytes) {
        const std::filesystem::path path = dir_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    int driveCount_ = 1;
    emu::DriveKind kind_ = emu::DriveKind::kPlain;
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    std::optional<TempFolder> temp_;
    std::filesystem::path dir_;
    std::filesystem::path previousFolder_;
    emu::EmulatorBackend* emulator_ = nullptr;
};

}  // namespace txktest
