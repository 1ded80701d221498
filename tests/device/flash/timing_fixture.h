// The timing library bound once for the test program, a parameter file to hold
// [Advanced Configuration] settings, and the debug lines of each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "records/flash_detail.h"
#include "device/timing_library.h"
#include "platform/fs/fs.h"
#include "platform/sys/debug.h"

class TimingFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadTimingLibrary(), 0); }

    TimingFixture() : debugWasOn_(plat::debugEnabled()) {
        plat::setDebugEnabled(true);
        plat::installDebugSink([this](const std::string& line) {
            std::lock_guard<std::mutex> hold(linesLock_);
            lines.push_back(line);
        });
        block.fill(0x77);
    }
    ~TimingFixture() override {
        plat::installDebugSink({});
        plat::setDebugEnabled(debugWasOn_);
        std::remove(path.c_str());
    }

    // Replaces the [Advanced Configuration] section of the parameter file.
    void advanced(const std::string& keys) {
        std::ofstream(path) << "[Advanced Configuration]\n" << keys;
    }
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : lines) n += l == line;
        return n;
    }
    static TFlashDetail part(uint8_t maker, std::array<uint8_t, 4> id, uint8_t chipEnables = 2) {
        TFlashDetail d{};
        d.Maker = maker;
        std::memcpy(d.FlashId, id.data(), 4);
        d.ChipEnables = chipEnables;
        return d;
    }

    std::string path = plat::fs::tempFolder() + "/timing-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    std::array<uint8_t, 512> block{};
    std::array<uint8_t, 528> info{};
    std::array<uint8_t, 528> rd{};
    uint8_t firmware[9] = {1, 2, 3, 0x20, 1, 1, 0xFF, 1, 0};
    std::vector<std::string> lines;

private:
    bool debugWasOn_;
    std::mutex linesLock_;  // slots write debug lines from their own threads
};

// The three known parts of the stand-in library.
inline constexpr std::array<uint8_t, 4> kSamsungId = {0xD3, 0x51, 0x95, 0x58};
inline constexpr std::array<uint8_t, 4> kToshibaId = {0xD7, 0x94, 0x32, 0x76};
inline constexpr std::array<uint8_t, 4> kHynixId = {0xD3, 0x85, 0x25, 0x00};
inline constexpr std::array<uint8_t, 4> kSamsungCacheId = {0xDC, 0x90, 0x95, 0x54};
