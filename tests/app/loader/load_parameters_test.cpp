/*
 * The tests run LoadParameters on a real parameter file in a temporary folder and check its result
 * code, its error text and the global ParameterData it fills. The second file involved holds the
 * serial counter, which a load reads, limits to 16 bits, restarts once a day if configured, and
 * writes back. A virtual clock decides which day it is. The codes follow the order of the checks:
 * file missing, file invalid, wrong type, bad value, PC number out of range, counter not kept.
 */
#include "app/config/load_parameters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/globals.h"
#include "platform/ini/ini.h"
#include "platform/sys/clock.h"

namespace {

namespace fs = std::filesystem;

// Reads a file byte for byte, line ends included. TXK_FIXTURES must be set, and a file that cannot
// be opened gives an empty string.
std::string fixture(const char* name) {
    std::ifstream in(fs::path(std::getenv("TXK_FIXTURES")) / "params" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Works in a fresh folder: the parameter file is "p.ini", the serial-number file ".\PC7.TXT".
class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        // The process id and test name keep test runs that overlap out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("txk-load-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The paths below are relative, so the working folder must change before a load. TearDown
        // goes back to the old one before it deletes this one.
        fs::current_path(dir_);
        ReportFiles.GroupName = "LINE";
        ReportFiles.ComputerName = "PC7";
        ReportFiles.SerialNumberFile = ".\\PC7.TXT";
        ParameterData.ParameterFilePath = "p.ini";
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    // The valid production file with some lines changed or added.
    void writeParameters(const std::string& text) { std::ofstream("p.ini", std::ios::binary) << text; }
    // A failed assertion here ends only this helper; the calling test is marked as failed but runs
    // on.
    void set(const char* section, const char* key, const std::string& value) {
        ASSERT_TRUE(plat::ini::writeString("p.ini", section, key, value));
    }
    // The odd default tells a missing file or key apart from a counter that is really 0.
    uint32_t counter() { return plat::ini::readInt(".\\PC7.TXT", "Customize Info", "Serial Number", 0xDEAD); }

    int load(uint8_t qc = 0) { return LoadParameters(qc, error_); }

    // The clock must be declared before the object that installs it, because members are built in
    // this order and destroyed in reverse.
    plat::VirtualClock clock_;
    plat::ScopedClock useClock_{clock_};
    fs::path old_, dir_;
    std::string error_;
};

TEST_F(Loader, RefusalsBeforeTheReader) {
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(error_, "Parameter file not found!");

    fs::create_directory("p.ini");
    // The path exists here, so testing for existence alone would let a folder through.
    EXPECT_EQ(load(), 1) << "a folder is no parameter file";
    fs::remove("p.ini");

    writeParameters(fixture("mp_valid.ini"));
    set("Advance", "Tick", "0");
    EXPECT_EQ(load(), 2);
    EXPECT_EQ(error_, "Parameter file error");

    set("Advance", "Tick", "1");
    // The argument 1 asks for a QC file. The type in the file must match the kind of load, in both
    // directions.
    EXPECT_EQ(load(1), 3) << "a QC load of a production file";
    set("Parameter Mark", "Parameter Type", "w5_mp_21");
    EXPECT_EQ(load(0), 3) << "letter case counts";
}

TEST_F(Loader, PathsAreTakenFromTheWorkingFolderUnlessAnchored) {
    writeParameters(fixture("mp_valid.ini"));
    for (const char* path : {"p.ini", ".\\p.ini"}) {
        ParameterData.ParameterFilePath = path;
        EXPECT_EQ(load(), 0) << path << ": " << error_;
    }
    ParameterData.ParameterFilePath = "Z:\\p.ini";
    EXPECT_EQ(load(), 1) << "a drive path is used unchanged";
}

TEST_F(Loader, AValidProductionFileLoadsWithItsPrefixAndPcNumber) {
    writeParameters(fixture("mp_valid.ini"));
    ASSERT_EQ(load(), 0) << error_;
    EXPECT_EQ(error_, "");
    EXPECT_EQ(ParameterData.ParametersValid, 1);
    EXPECT_EQ(ParameterData.SequencerType, 1);
    EXPECT_EQ(ParameterData.PCNumber, 7u);
    EXPECT_STREQ(reinterpret_cast<const char*>(ParameterData.SerialPrefix), "AB12");
    EXPECT_EQ(ParameterData.SerialPrefixLength, 4);
}

TEST_F(Loader, APcIndexKeyOfThisComputerWins) {
    writeParameters(fixture("mp_valid.ini"));
    set("PC Index", "LINE(PC7)", "12");
    set("PC Index", "LINE(PC8)", "13");
    ASSERT_EQ(load(), 0);
    // The key is built from group and computer name, so LINE(PC7) applies and the entry for PC8 is
    // ignored.
    EXPECT_EQ(ParameterData.PCNumber, 12u);
    set("PC Index", "LINE(PC7)", "256");
    // 256 is 0x100, the first value above the limit of 0xff.
    EXPECT_EQ(load(), 5);
    EXPECT_EQ(error_, "PC value (0x100) is out of range (0~0xff)");
    // The flag is still 1 although this load failed, so the return value is what tells a caller
    // about the last load.
    EXPECT_EQ(ParameterData.ParametersValid, 1);
}

TEST_F(Loader, AReaderRefusalNamesTheKey) {
    writeParameters(fixture("mp_valid.ini"));
    set("Customize Info", "USB VID", "0x123456");
    // A USB vendor id has 16 bits, and 0x123456 does not fit.
    EXPECT_EQ(load(), 4);
    EXPECT_EQ(error_, "Error Data:\r\nUSB VID  ");
}

TEST_F(Loader, SerialCounterCarriesOverAndStartsAtZero) {
    writeParameters(fixture("mp_valid.ini"));
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(counter(), 0u) << "a missing file starts the counter at 0";
    ASSERT_TRUE(plat::ini::writeString(".\\PC7.TXT", "Customize Info", "Serial Number", "0x1234F"));
    ASSERT_EQ(load(), 0);
    // 0x1234F & 0xFFFF is 0x234F. The load also writes the shortened value back, in lower-case
    // hex.
    EXPECT_EQ(counter(), 0x234Fu) << "the counter keeps its lowest 16 bits";
    EXPECT_EQ(plat::ini::readString(".\\PC7.TXT", "Customize Info", "Serial Number", ""), "0x234f");
}

TEST_F(Loader, DailyRestartHappensOncePerDay) {
    writeParameters(fixture("mp_valid.ini"));
    set("Configuration", "Reset Serial Number", "1");
    ASSERT_EQ(load(), 0);
    // 0x10 is the starting number in the parameter file; with the restart switched off, a missing
    // counter file gives 0 instead.
    EXPECT_EQ(counter(), 0x10u) << "no timestamp: restart from the parameter file";

    // 0x30 stands for numbers handed out during the day. It differs from 0x10, so a wrong restart
    // would show.
    ASSERT_TRUE(plat::ini::writeString(".\\PC7.TXT", "Customize Info", "Serial Number", "0x30"));
    clock_.advance(3600 * 1000);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(counter(), 0x30u) << "a second Start on the same day keeps the counter";

    // A full 24 hours always lands on another date, whatever the time of day was.
    clock_.advance(24 * 3600 * 1000);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(counter(), 0x10u) << "the first Start of the next day restarts it";
}

TEST_F(Loader, ASerialNumberFileThatCannotBeWrittenFailsTheLoad) {
    writeParameters(fixture("mp_valid.ini"));
    // A folder under the file's name makes the write fail.
    fs::create_directory("PC7.TXT");
    EXPECT_EQ(load(), 6);
    EXPECT_EQ(error_, "Update serial number to file");
}

// Replaces the write function of the INI code and fails the way a full disk does, with -1 and
// ENOSPC.
ssize_t diskFull(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

// Only an absent file starts the counter at 0: any other counter that cannot be read or kept
// fails the load and leaves the file as it was, so that no serial number is handed out twice.
TEST_F(Loader, ACounterFileThatCannotBeReadOrKeptFailsTheLoad) {
    struct Case {
        const char* what;
        const char* text;  // the serial-number file
        mode_t mode;
        bool diskFull;
    };
    // The first four rows hold a counter that cannot be read. The last two hold a good one, 0x41,
    // that cannot be written back.
    const Case cases[] = {
        {"not a number", "[Customize Info]\r\nSerial Number=abc\r\n", 0644, false},
        {"empty value", "[Customize Info]\r\nSerial Number=\r\n", 0644, false},
        {"no key", "[Customize Info]\r\nOther=1\r\n", 0644, false},
        {"empty file", "", 0644, false},
        {"read-only", "[Customize Info]\r\nSerial Number=0x41\r\n", 0444, false},
        {"full disk", "[Customize Info]\r\nSerial Number=0x41\r\n", 0644, true},
    };
    writeParameters(fixture("mp_valid.ini"));
    for (bool daily : {false, true}) {
        // A daily restart that already happened today keeps the counter too.
        if (daily) {
            set("Configuration", "Reset Serial Number", "1");
            clock_.advance(3600 * 1000);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (daily ? ", restarted today" : ""));
            // The file may still be read-only from the previous case, so it is removed and created
            // again instead of overwritten.
            fs::remove("PC7.TXT");
            std::ofstream("PC7.TXT", std::ios::binary) << c.text;
            if (daily) {
                // A timestamp of now means that today's restart is already done. It must be
                // written before the file is made read-only or the disk full.
                ASSERT_TRUE(plat::ini::writeString(".\\PC7.TXT", "Update", "timestamp",
                                                   std::to_string(clock_.utcSeconds())));
            }
            // The copy is taken after the timestamp was added, so it is exactly what the load
            // finds.
            const std::string before = [] {
                std::ifstream in("PC7.TXT", std::ios::binary);
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }();
            fs::permissions("PC7.TXT", static_cast<fs::perms>(c.mode));
            if (c.diskFull) plat::ini::setWriteFunction(&diskFull);
            const int result = load();
            // The real write function returns before anything else is written, as later cases
            // prepare their files with it.
            plat::ini::setWriteFunction(nullptr);
            if (daily && (c.mode != 0644 || c.diskFull)) {
                // Nothing is written on a second Start of the day: the counter is good.
                EXPECT_EQ(result, 0);
                continue;
            }
            EXPECT_EQ(result, 6);
            EXPECT_EQ(error_, "Update serial number to file");
            std::ifstream in("PC7.TXT", std::ios::binary);
            std::stringstream after;
            after << in.rdbuf();
            // A failed load must leave every byte as it was, so the counter is not replaced by a
            // guess.
            EXPECT_EQ(after.str(), before);
            fs::permissions("PC7.TXT", fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

TEST_F(Loader, QcLoadsTakeNoPrefix) {
    writeParameters(fixture("qc_valid.ini"));
    set("Customize Info", "Prefix", "AB12");
    ASSERT_EQ(load(1), 0) << error_;
    // The prefix is present in the file, so the length of 0 shows that a QC load ignores it.
    EXPECT_EQ(ParameterData.SerialPrefixLength, 0);
}

TEST(SerialPrefix, LeadingHexDigitsUpToTwelve) {
    // Reading stops at the first character that is not a hex digit, so the 99 after the x is lost.
    // The digits are turned into upper case.
    EXPECT_EQ(SerialPrefixDigits("ab1x99"), "AB1");
    EXPECT_EQ(SerialPrefixDigits("0123456789abcdef"), "0123456789AB");
    EXPECT_EQ(SerialPrefixDigits(""), "");
    EXPECT_EQ(SerialPrefixDigits("g12"), "");
}

}  // namespace
