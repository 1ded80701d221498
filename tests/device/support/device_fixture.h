// A test fixture with the fake backend installed (drive letter 'E', physical drive 0) and the
// virtual clock, so retries paced by sleeps run at once and their pauses can be read.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/sys/clock.h"
#include "tests/device/support/fake_backend.h"

class DeviceFixture : public ::testing::Test {
protected:
    static constexpr uint8_t kLetter = 'E';
    static constexpr int kDriveNumber = 0;

    DeviceFixture() {
        auto installed = std::make_unique<fake::Backend>();
        backend_ = installed.get();
        plat::storage::installBackend(std::move(installed));
        backend_->letter(kLetter);
        backend_->physical(kDriveNumber);
    }
    ~DeviceFixture() override { plat::storage::installBackend(nullptr); }

    fake::Backend& backend() { return *backend_; }
    fake::Drive& drive() { return backend_->letter(kLetter); }
    fake::Drive& physical() { return backend_->physical(kDriveNumber); }
    uint64_t slept() { return clock_.sleptMs(); }

private:
    fake::Backend* backend_;
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
};
