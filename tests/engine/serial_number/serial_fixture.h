// A serial-number file and a parameter file in a folder of their own, the prefix AB12 and PC
// number 3, the virtual clock on 7 March 2026 and an adapter with the address 00-11-22-33-44-55.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "records/globals.h"
#include "engine/serial_number/serial_number.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"
#include "platform/sys/network_adapters.h"
#include "tests/support/temp_folder.h"

namespace serialtest {

namespace fs = std::filesystem;

// Midnight UTC in seconds since 1970: 20519 days of 86400 seconds.
inline constexpr int64_t kSaturday7March2026 = 1772841600;

class FakeAdapters : public plat::NetworkAdapterTable {
public:
    // The tables are filled in even when result is not 0, so a test can check that the caller goes
    // by the result.
    int query(plat::NetworkTables& out) override {
        out = tables;
        return result;
    }
    plat::NetworkTables tables;
    int result = 0;
};

inline plat::NetworkTables oneEthernetAdapter() {
    plat::NetworkTables t;
    t.interfaces = {{1, plat::kIfTypeLoopback, {0, 0, 0, 0, 0, 0}, "lo"},
                    {2, plat::kIfTypeEthernet, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, "eth0"}};
    t.addresses = {{{10, 0, 0, 5}, {255, 0, 0, 0}, 2}, {{127, 0, 0, 1}, {255, 0, 0, 0}, 1}};
    return t;
}

// Members are public because the case tables of the tests change the fixture through lambdas that
// take a reference to it.
class SerialNumbers : public ::testing::Test {
public:
    void SetUp() override {
        dir_ = temp_.emplace().path();
        parameters_ = (dir_ / "p.ini").string();
        serialFile_ = (dir_ / "PC3.TXT").string();
        clock_.setUtc(kSaturday7March2026);
        ParameterData.Reset();
        // Text and length are separate fields and have to be set together.
        std::strcpy(ParameterData.SerialPrefix, "AB12");
        ParameterData.SerialPrefixLength = 4;
        ParameterData.PCNumber = 3;
        writeParameters("[Customize Info]\n");
        setCounter("0x1F");
        adapters_.tables = oneEthernetAdapter();
        // A fill pattern that shows afterwards which bytes were written.
        std::memset(page_, 0xEE, sizeof page_);
    }
    void TearDown() override {
        ParameterData.Reset();
        temp_.reset();
    }
    void writeParameters(const std::string& text) { std::ofstream(parameters_) << text; }
    void setCounter(const std::string& value) {
        ASSERT_TRUE(plat::ini::writeString(serialFile_, "Customize Info", "Serial Number", value));
    }
    std::string counterText() { return plat::ini::readString(serialFile_, "Customize Info", "Serial Number", "none"); }

    // Clears the error first, so err_ describes this call alone. Without an rd argument the
    // fixture's own rd_ is used, which is zero unless a test changes it.
    int assign(const uint8_t* rd = nullptr, uint8_t form = 1) {
        err_ = 0;
        return ChangeInfoBlkSerialNumber(form, page_, &lock_, parameters_, serialFile_, rd ? rd : rd_, 1, &err_);
    }
    // The serial text of the descriptor, read in its interleaved layout.
    std::string serial() const {
        std::string text;
        // Byte 96 counts two header bytes and two per character: 42 gives 20 characters.
        // Characters 0 to 11 stand at 98, 100 and so on, and character 12 starts again at 99;
        // character 13 is at 98 + 1 + 2 = 101.
        for (int i = 0; i < (page_[96] - 2) / 2; ++i) text += static_cast<char>(page_[98 + i / 12 + 2 * (i % 12)]);
        return text;
    }

    // Each fake stands before the scoped object that installs it, since members are built in this
    // order and destroyed in reverse.
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    FakeAdapters adapters_;
    plat::ScopedNetworkAdapterTable useAdapters_{adapters_};
    plat::RecursiveLock lock_;
    std::optional<txktest::TempFolder> temp_;
    fs::path dir_;
    std::string parameters_, serialFile_;
    uint8_t page_[528];
    uint8_t rd_[528] = {};
    uint16_t err_ = 0;
};

}  // namespace serialtest
