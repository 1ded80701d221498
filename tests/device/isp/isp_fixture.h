// One emulated drive ("D") in a working folder of the test's own, its slot record, the virtual
// clock, the debug lines, and image files made up for a burn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "device/isp_burner.h"
#include "device/isp_images.h"
#include "emulator/backend/emulator_backend.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "records/globals.h"
#include "tests/support/temp_folder.h"

class IspFixture : public ::testing::Test {
protected:
    static constexpr uint8_t kLetter = 'D';
    using Bytes = std::vector<uint8_t>;

    IspFixture() {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        auto backend = std::make_unique<emu::EmulatorBackend>((dir_ / "drives").string(), 1);
        emulator_ = backend.get();
        plat::storage::installBackend(std::move(backend));
        ParameterData.Reset();
        slot_.SlotIndex = 0;
        slot_.LetterCount = 1;
        slot_.DriveLetters[0] = kLetter;
        plat::setDebugEnabled(true);
        plat::installDebugSink([this](const std::string& line) {
            std::lock_guard<std::mutex> hold(debugLock_);
            debug_.push_back(line);
        });
    }
    ~IspFixture() override {
        plat::installDebugSink(nullptr);
        plat::setDebugEnabled(false);
        plat::storage::installBackend(nullptr);
        std::filesystem::current_path(previous_);
    }

    emu::Drive& drive() { return emulator_->farm().drive(0); }

    // An image of size bytes: "Bt", then bytes that differ from sector to sector.
    static Bytes image(uint32_t size, uint8_t seed) {
        Bytes bytes(size);
        for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 512);
        if (size >= 2) bytes[0] = 'B', bytes[1] = 't';
        return bytes;
    }
    void writeFile(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    // Writes both images and loads them; the result of the load.
    int loadImages(const Bytes& burner, const Bytes& firmware) {
        writeFile("burner.bin", burner);
        writeFile("firmware.bin", firmware);
        ParameterData.BurnerFile = "burner.bin";
        ParameterData.FirmwareName = "firmware.bin";
        return LoadBinaryCode2Buf(3);
    }
    // The code part of an image as the banks must hold it: whole sectors after the first.
    static Bytes code(const Bytes& image) {
        Bytes c(ImageCodeLength(static_cast<uint32_t>(image.size())), 0);
        std::copy(image.begin() + std::min<size_t>(512, image.size()), image.end(), c.begin());
        return c;
    }

    // The commands the drive took with this vendor sub-operation, in order.
    std::vector<emu::LogEntry> sent(uint8_t sub) {
        std::vector<emu::LogEntry> entries;
        for (const emu::LogEntry& e : drive().log())
            if (e.cdb[0] == 0x06 && e.cdb[1] == sub) entries.push_back(e);
        return entries;
    }
    int debugCount(const std::string& line) {
        std::lock_guard<std::mutex> hold(debugLock_);
        return static_cast<int>(std::count(debug_.begin(), debug_.end(), line));
    }

    txktest::TempFolder folder_;
    const std::filesystem::path& dir_ = folder_.path();
    std::filesystem::path previous_;
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    emu::EmulatorBackend* emulator_ = nullptr;
    TSlotData slot_;
    CIspBurner burner_{&slot_};
    std::mutex debugLock_;
    std::vector<std::string> debug_;
};
