// Drives of the controller family (and others) on the fake backend: each letter has a storage
// identity, from which the registry's storage keys are derived, and answers INQUIRY, the
// information-block read and the 06 1D command.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "records/globals.h"
#include "device/controller_codes.h"
#include "device/device_checks.h"
#include "device/discovery.h"
#include "device/usb_instance.h"
#include "platform/registry/storage_keys/storage_keys.h"
#include "tests/device/support/device_fixture.h"

struct TestLetter {
    plat::storage::Identity identity;
    std::array<uint8_t, 44> inquiry{};
    std::array<uint8_t, 528> block{};
    int vendor1D = 0;
    int blockReads = 0;

    fake::Answer answer(const plat::storage::Command& c) {
        if (c.cdb[0] == 0x12) return fake::Answer::good({inquiry.begin(), inquiry.end()});
        if (c.cdb[0] == 0x06 && c.cdb[1] == 0x1D) {
            ++vendor1D;
            return fake::Answer::good();
        }
        if (c.cdb[0] == 0x06 && c.cdb[1] == 0x05) {
            ++blockReads;
            return fake::Answer::good({block.begin(), block.end()});
        }
        return fake::Answer::good();
    }
};

// What a drive looks like to the host.
struct DriveSpec {
    std::string deviceId;                 // USB device instance
    std::string serial;                   // "" for none
    uint8_t lun = 0;
    uint32_t driveType = plat::storage::kDriveRemovable;
    uint16_t vid = 0x1234, pid = 0x5678;  // on the bus
    uint16_t blockVid = 0x1234, blockPid = 0x5678;  // in the information block
    uint16_t code = ControllerCodeK461;
    const char* signatureAt32 = "VOLK";
    const char* signatureAt36 = "";
    const char* product = "USB DISK 2.0    ";
    uint8_t busType = plat::storage::kBusUsb;
    uint32_t mediaType = plat::storage::kMediaRemovable;
};

class DiscoveryFixture : public ::testing::Test {
protected:
    DiscoveryFixture() {
        auto installed = std::make_unique<fake::Backend>();
        backend_ = installed.get();
        plat::storage::installBackend(std::move(installed));
        // The checks read the registry's storage keys, which exist from the program's first
        // search on; a test may run alone, before any search.
        plat::registry::installStorageKeys();
        ParameterData.SkipICCheck = 0;
    }
    ~DiscoveryFixture() override {
        plat::storage::installBackend(nullptr);
        OsVersionInfo = TOsVersionInfo();
        ParameterData.SkipICCheck = 0;
    }

    TestLetter& add(char letter, const DriveSpec& s) {
        TestLetter& t = letters_[letter - 'A'];
        fill(t, letter, s);
        fake::Drive& d = backend_->letter(letter);
        d.identity = t.identity;
        d.responder = [&t](const plat::storage::Command& c) { return t.answer(c); };
        return t;
    }

    // A physical drive (no letter) with the information block's mode byte.
    TestLetter& addPhysical(int number, const DriveSpec& s, uint8_t mode) {
        TestLetter& t = physicals_[number];
        fill(t, 0, s);
        t.identity.physicalDrive = number;
        t.block[390] = mode;
        fake::Drive& d = backend_->physical(number);
        d.identity = t.identity;
        d.responder = [&t](const plat::storage::Command& c) { return t.answer(c); };
        return t;
    }

    static void fill(TestLetter& t, char letter, const DriveSpec& s) {
        t = TestLetter();
        plat::storage::Identity& id = t.identity;
        id.letter = letter;
        id.deviceId = s.deviceId;
        id.serial = s.serial;
        id.lun = s.lun;
        id.driveType = s.driveType;
        id.mediaType = s.mediaType;
        id.busType = s.busType;
        id.peripheralType = s.driveType == plat::storage::kDriveCdRom ? 5 : 0;
        id.vid = s.vid;
        id.pid = s.pid;
        id.vendor = "VENDORX ";
        id.product = s.product;
        id.revision = std::strlen(s.signatureAt32) == 4 ? s.signatureAt32 : "1.00";
        std::memcpy(t.inquiry.data() + 8, id.vendor.data(), 8);
        std::memcpy(t.inquiry.data() + 16, id.product.data(), 16);
        std::memcpy(t.inquiry.data() + 32, id.revision.data(), 4);
        std::memcpy(t.inquiry.data() + 36, s.signatureAt36, std::strlen(s.signatureAt36));
        t.block[8] = static_cast<uint8_t>(s.blockVid);
        t.block[9] = static_cast<uint8_t>(s.blockVid >> 8);
        t.block[10] = static_cast<uint8_t>(s.blockPid);
        t.block[11] = static_cast<uint8_t>(s.blockPid >> 8);
        t.block[382] = static_cast<uint8_t>(s.code);
        t.block[383] = static_cast<uint8_t>(s.code >> 8);
        t.block[385] = s.lun;
    }

    // A drive with a serial number on one removable LUN.
    TestLetter& addDrive(char letter, const std::string& serial) {
        DriveSpec s;
        s.deviceId = serial;
        s.serial = serial;
        return add(letter, s);
    }

    std::string letters(const TSlotData& slot) const {
        std::string text;
        for (int i = 0; i < slot.LetterCount; ++i) text += static_cast<char>(slot.DriveLetters[i]);
        return text;
    }
    std::string luns(const TSlotData& slot) const {
        std::string text;
        for (int i = 0; i < slot.LetterCount; ++i) text += static_cast<char>('0' + slot.LunOfLetter[i]);
        return text;
    }

    TSlotTable table;

private:
    fake::Backend* backend_;
    std::array<TestLetter, 26> letters_;
    std::array<TestLetter, 27> physicals_;
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
};
