// One emulated drive in slot 0, a working folder of the test's own that holds the parameter file
// (copied from tests/fixtures), the content it names and the serial-number file, the virtual
// clock (password changes settle for seconds), and whole test runs of the sequencer on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/config/load_parameters.h"
#include "records/globals.h"
#include "device/sector_io.h"
#include "engine/sequencer/on_start_a.h"
#include "platform/sync/sync.h"
#include "tests/support/drives_in_working_folder.h"

namespace seqtest {

namespace fs = std::filesystem;

inline std::vector<uint8_t> randomBytes(size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(generator());
    return bytes;
}

class SequenceOnDrive : public txktest::DrivesInWorkingFolder {
public:
    void SetUp() override {
        DrivesInWorkingFolder::SetUp();
        ReportFiles = TReportFileSet();
        ReportFiles.SerialNumberFile = (dir_ / "serial.ini").string();
        ReportFiles.ReportFile = (dir_ / "report.txt").string();
        ReportFiles.GroupName = "WORKGROUP";
        ReportFiles.ComputerName = "LINE1";
        fillSlot();
    }

    TSlotData& slot() { return SlotTable.Slots[0]; }
    uint8_t letter(int lun = 0) { return slot().DriveLetters[lun]; }

    // One slot per device, its letters in letter order, as the device search groups them.
    void fillSlot() {
        SlotTable.Reset();
        std::vector<std::string> devices;
        const uint32_t mask = plat::storage::backend().presentLetters();
        for (char c = 'A'; c <= 'Z'; ++c) {
            if (!(mask & plat::storage::letterBit(c))) continue;
            auto id = plat::storage::backend().identity(c);
            if (!id) continue;
            size_t n = std::find(devices.begin(), devices.end(), id->deviceId) - devices.begin();
            if (n == devices.size()) devices.push_back(id->deviceId);
            TSlotData& rec = SlotTable.Slots[n];
            rec.SlotIndex = static_cast<uint8_t>(n);
            rec.DriveLetters[rec.LetterCount++] = static_cast<uint8_t>(c);
        }
    }
    // The drive powers up again with what its INFO page says; the slot gets its new letters.
    void replug() {
        drive().replug();
        fillSlot();
    }

    // Copies tests/fixtures/<name> into the working folder as "p.ini" and loads it.
    void load(const std::string& name, uint8_t qcFlag) {
        const char* fixtures = std::getenv("TXK_FIXTURES");
        ASSERT_NE(fixtures, nullptr) << "TXK_FIXTURES is not set";
        fs::copy_file(fs::path(fixtures) / name, dir_ / "p.ini",
                      fs::copy_options::overwrite_existing);
        ParameterData.ParameterFilePath = ".\\p.ini";
        std::string error;
        ASSERT_EQ(LoadParameters(qcFlag, error), 0) << error;
    }

    // A whole test run of slot 0: 0 or (TestItem << 8) | step.
    int run(uint8_t qcFlag) {
        COnStart_A sequencer(0, qcFlag);
        return sequencer.OnStart(&serialLock_, &spareLock_);
    }

    void writeFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
        DrivesInWorkingFolder::writeFile(relative, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    // A folder tree of a few files, one nested folder and one long name.
    void makeFolder(const std::string& name, unsigned seed) {
        writeFile(name + "/readme.txt", randomBytes(700, seed));
        writeFile(name + "/A Long File Name.bin", randomBytes(70000, seed + 1));
        writeFile(name + "/docs/manual.pdf", randomBytes(5000, seed + 2));
        writeFile(name + "/docs/empty.txt", {});
    }
    // A raw image that is no FAT volume (no boot signature).
    void makeImage(const std::string& name, size_t bytes, unsigned seed) {
        auto data = randomBytes(bytes, seed);
        if (data.size() >= 512) data[510] = data[511] = 0;
        writeFile(name, data);
    }

    // One byte of a LUN's sector changed through the drive's own commands.
    void flipByte(uint8_t lunLetter, uint32_t sector, uint32_t offset) {
        uint8_t data[512];
        ASSERT_EQ(NT_ReadSectors(lunLetter, sector, 1, data, 0), 0);
        data[offset] ^= 0x5A;
        ASSERT_EQ(NT_WriteSectors(lunLetter, sector, 1, data, 0), 0);
    }

    // The content every fixture names, made in the working folder.
    void makeContent() {
        makeFolder("content", 1);
        makeFolder("private", 2);
        makeImage("hidden.bin", 100000, 3);
        makeImage("floppy.img", 2048 * 512, 4);
        makeImage("public.img", 3 * 1024 * 1024 + 100, 5);
        makeImage("cd.iso", 1024 * 1024, 6);
    }
    // A production run on the drive with the fixture, then the replug that makes the drive show
    // what its new INFO page says.
    void produce(const std::string& fixture) {
        load(fixture, 0);
        makeContent();
        ASSERT_EQ(run(0), 0) << fixture << ": ErrCode " << slot().ErrCode;
        replug();
    }

    std::string imagePath() const { return (dir_ / "drives" / "drive-00.img").string(); }
    // The drive's flash from sector `first`, as its image file holds it.
    std::vector<uint8_t> flashBytes(uint64_t first, size_t count) {
        std::vector<uint8_t> bytes(count);
        std::ifstream image(imagePath(), std::ios::binary);
        image.seekg(static_cast<std::streamoff>(first * 512));
        image.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        return bytes;
    }
    // One byte of the flash changed behind the controller's back.
    void flipFlashByte(uint64_t byteOffset) {
        std::fstream image(imagePath(), std::ios::binary | std::ios::in | std::ios::out);
        image.seekg(static_cast<std::streamoff>(byteOffset));
        char c = 0;
        image.get(c);
        image.seekp(static_cast<std::streamoff>(byteOffset));
        image.put(static_cast<char>(c ^ 0x5A));
    }
    std::vector<uint8_t> hostFile(const std::string& relative) {
        std::ifstream in(dir_ / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    plat::RecursiveLock serialLock_;
    plat::RecursiveLock spareLock_;
};

}  // namespace seqtest
