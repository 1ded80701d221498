/*
 * Tests the making of a serial number from prefix, date, PC number, adapter address and a counter
 * kept in a file. In the fixture tests assign() makes the call, serial() reads the text from the
 * page and counterText() shows what was left in the file. Successful calls check the layout and
 * the way the counter is written and kept in range; refused ones check the pair of result and
 * error code and that the page was not filled. MakeSerialDateCode and GetMacAddress are then
 * called directly.
 */
#include <functional>

#include "engine/serial_number/nic_table.h"
#include "platform/sys/messagebox.h"
#include "tests/engine/serial_number/serial_fixture.h"

namespace {

using namespace serialtest;

// The text splits into AB12 (prefix), 90, A307 (year mark, month 3, day 07), 03 (PC number), 4455
// (last two address bytes) and 001F (counter in hex).
TEST_F(SerialNumbers, PrefixDateCodePcNumberAddressAndCounter) {
    ASSERT_EQ(assign(), 0) << err_;
    EXPECT_EQ(serial(), "AB1290A307034455001F");
    EXPECT_EQ(page_[96], 42);
    EXPECT_EQ(page_[97], 3);
    // The file now holds the next number, written in decimal: 0x1F is 31, so 32.
    EXPECT_EQ(counterText(), "32");
    // Characters 12 and up stand in the odd bytes; bytes no character reaches keep their content.
    const std::string text = serial();
    for (int i = 12; i < 20; ++i) EXPECT_EQ(page_[99 + 2 * (i - 12)], uint8_t(text[size_t(i)])) << i;
    // The last character, number 19, is at 113. Bytes 115 and 121 are where characters 20 and 23
    // would go.
    EXPECT_EQ(page_[115], 0xEE);
    EXPECT_EQ(page_[121], 0xEE);
}

TEST_F(SerialNumbers, TheCounterInDecimalDigits) {
    // With these two bytes at 0xFD the counter 0x1F appears as 0031 instead of 001F.
    rd_[13] = rd_[14] = 0xFD;
    ASSERT_EQ(assign(), 0) << err_;
    EXPECT_EQ(serial(), "AB1290A307034455" "0031");
}

// A counter below the start is raised to it: 50 gives 100, hex 0064, and leaves 101. The end
// itself is still handed out: 200 gives 00C8, and the file goes back to 100.
TEST_F(SerialNumbers, TheCounterStaysInTheParameterFilesRange) {
    struct Case {
        const char* file;
        const char* device;
        const char* fileAfter;
    } cases[] = {{"50", "0064", "101"}, {"200", "00C8", "100"}, {"150", "0096", "151"}};
    writeParameters("[Customize Info]\nStart Serial Number=100\nEnd Serial Number=200\n");
    for (const auto& c : cases) {
        setCounter(c.file);
        ASSERT_EQ(assign(), 0) << err_;
        EXPECT_EQ(serial().substr(16), c.device) << c.file;
        EXPECT_EQ(counterText(), c.fileAfter) << c.file;
    }
}

// Empty tables and a failed query are treated alike: the serial number is still made, with FFFF in
// place of the address.
TEST_F(SerialNumbers, AComputerWithoutAdapterGivesFFFF) {
    for (int result : {0, 1}) {
        adapters_.tables = {};
        adapters_.result = result;
        ASSERT_EQ(assign(), 0);
        EXPECT_EQ(serial().substr(12, 4), "FFFF") << result;
    }
}

TEST_F(SerialNumbers, FormTwoPutsTheFourDigitPrefixValueInFront) {
    ASSERT_EQ(assign(nullptr, 2), 0) << err_;
    EXPECT_EQ(serial(), "AB1290A307034455001F");
    // The length decides, not the text, which still reads AB12. The front four characters become
    // 0700, and the counter is 0020 because the call before advanced it.
    ParameterData.SerialPrefixLength = 0;
    ASSERT_EQ(assign(nullptr, 2), 0) << err_;
    EXPECT_EQ(serial(), "070090A3070344550020");
}

// Each refusal leaves the counter file as it was, and no serial number in the page.
TEST_F(SerialNumbers, FailuresHandOutNoSerialNumber) {
    struct Case {
        const char* what;
        // Runs after the fixture has been rebuilt, so it changes a fresh state.
        std::function<void(SerialNumbers&)> arrange;
        int result;
        uint16_t errCode;
        // Form 1 unless a case names another, as the last one does.
        uint8_t form = 1;
    } cases[] = {
        {"a clock before 2007", [](SerialNumbers& t) { t.clock_.setUtc(1136073600); }, 3, 3008},
        {"a start above the end",
         [](SerialNumbers& t) { t.writeParameters("[Customize Info]\nStart Serial Number=300\nEnd Serial Number=200\n"); },
         5, 3007},
        {"a counter beyond its four decimal digits",
         [](SerialNumbers& t) {
             t.rd_[13] = 0xFD;
             // 10000 needs five decimal digits where the text has room for four.
             t.setCounter("10000");
         },
         5, 3007},
        {"a counter beyond the decimal limit",
         [](SerialNumbers& t) {
             t.rd_[14] = 0xFD;
             t.setCounter("10000");
         },
         5, 3007},
        {"a prefix longer than the descriptor leaves room for",
         [](SerialNumbers&) {
             // The prefix is followed by 12 characters and a four-digit counter, so nine would
             // make 25, one more than an eight-character prefix gives.
             std::strcpy(ParameterData.SerialPrefix, "123456789");
             ParameterData.SerialPrefixLength = 9;
         },
         2, 3132},
        {"form 2 with a prefix of value 0",
         [](SerialNumbers&) {
             std::strcpy(ParameterData.SerialPrefix, "0000");
         },
         2, 3132, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest sets the fixture up once per test, so the cases rebuild it by hand. Without
        // this a prefix, clock or counter from one case would leak into the next.
        TearDown();
        SetUp();
        std::vector<std::string> boxes;
        // Answers message boxes at once and keeps their text for the check at the end of the loop.
        plat::ScopedMessageBoxHandler box([&](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return plat::IDOK;
        });
        c.arrange(*this);
        // Read after arrange, which may have set another counter.
        const std::string before = counterText();
        EXPECT_EQ(assign(nullptr, c.form), c.result);
        EXPECT_EQ(err_, c.errCode);
        EXPECT_EQ(page_[96], 0xEE);
        // The test on before separates the two 10000 cases from the start above the end, which has
        // the same result and error code but leaves the counter alone.
        if (c.errCode == 3007 && c.result == 5 && before == "10000") {
            EXPECT_EQ(counterText(), "10001");  // read and advanced before the check, as always
        } else {
            EXPECT_EQ(counterText(), before);
        }
        // The clock case must show one box; the others must show none.
        EXPECT_EQ(boxes, c.errCode == 3008 ? std::vector<std::string>{"System time"} : std::vector<std::string>{});
    }
}

TEST_F(SerialNumbers, ACounterFileThatCannotBeKeptFailsTheDrive) {
    struct Case {
        const char* what;
        // Prepares a counter file and returns its path. The cases use different names in one
        // folder, so no rebuild is needed between them.
        std::function<std::string(SerialNumbers&)> serialFile;
    } cases[] = {
        {"the file has no counter",
         [](SerialNumbers& t) {
             std::ofstream(t.dir_ / "EMPTY.TXT") << "[Customize Info]\n";
             return (t.dir_ / "EMPTY.TXT").string();
         }},
        {"the file is missing", [](SerialNumbers& t) { return (t.dir_ / "NONE.TXT").string(); }},
        {"the counter is no number",
         [](SerialNumbers& t) {
             std::ofstream(t.dir_ / "WORD.TXT") << "[Customize Info]\nSerial Number=abc\n";
             return (t.dir_ / "WORD.TXT").string();
         }},
        {"the counter is empty",
         [](SerialNumbers& t) {
             std::ofstream(t.dir_ / "BLANK.TXT") << "[Customize Info]\nSerial Number=\n";
             return (t.dir_ / "BLANK.TXT").string();
         }},
        {"the file is read-only",
         [](SerialNumbers& t) {
             std::ofstream(t.dir_ / "RO.TXT") << "[Customize Info]\nSerial Number=0x1F\n";
             fs::permissions(t.dir_ / "RO.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return (t.dir_ / "RO.TXT").string();
         }},
        {"the path is a folder",
         [](SerialNumbers& t) {
             fs::create_directory(t.dir_ / "FOLDER.TXT");
             return (t.dir_ / "FOLDER.TXT").string();
         }},
        // Its name leaves no room for the temporary file a write goes through.
        {"the file cannot be written",
         [](SerialNumbers& t) {
             // 246 letters and the extension make 250 characters, within the usual limit of 255
             // for a file name but close to it.
             fs::path file = t.dir_ / (std::string(246, 'S') + ".TXT");
             std::ofstream(file) << "[Customize Info]\nSerial Number=0x1F\n";
             return file.string();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serialFile_ = c.serialFile(*this);
        EXPECT_EQ(assign(), 4);
        EXPECT_EQ(err_, 3006);
        // The page is not refilled between cases, so this also fails if an earlier case wrote to
        // it.
        EXPECT_EQ(page_[96], 0xEE);
    }
}

// Without a place for the error code the return value is the one sign of refusal; a missing page
// or lock also sets 3003.
TEST_F(SerialNumbers, MissingArguments) {
    EXPECT_EQ(ChangeInfoBlkSerialNumber(1, page_, &lock_, parameters_, serialFile_, rd_, 1, nullptr), 1);
    EXPECT_EQ(ChangeInfoBlkSerialNumber(1, nullptr, &lock_, parameters_, serialFile_, rd_, 1, &err_), 1);
    EXPECT_EQ(err_, 3003);
    err_ = 0;
    EXPECT_EQ(ChangeInfoBlkSerialNumber(1, page_, nullptr, parameters_, serialFile_, rd_, 1, &err_), 1);
    EXPECT_EQ(err_, 3003);
    // Still the original text: a counter that had been advanced would read 32.
    EXPECT_EQ(counterText(), "0x1F");
}

// A prefix value of 0 is left out, giving 12 characters; 0x1234 goes in front and makes 16, which
// with the null fills out. December appears as the single hex digit C, and PC number 255 as FF.
TEST(MakeSerialDateCode, TwelveCharactersOrSixteenWithThePrefixValue) {
    plat::VirtualClock clock(1796083200);  // 2026-12-01
    plat::ScopedClock useClock(clock);
    FakeAdapters adapters;
    adapters.tables = oneEthernetAdapter();
    plat::ScopedNetworkAdapterTable useAdapters(adapters);
    char out[17] = {};
    ASSERT_EQ(MakeSerialDateCode(0, 0x90, 0xAB, out), 0);
    EXPECT_STREQ(out, "90AC01AB4455");
    ASSERT_EQ(MakeSerialDateCode(0x1234, 0x5A, 255, out), 0);
    EXPECT_STREQ(out, "12345AAC01FF4455");
    EXPECT_EQ(MakeSerialDateCode(0, 0x90, 3, nullptr), 1);
}

// The first address row leads to the WAN adapter and the second to the loopback with its zero
// address, so both are passed over and the third gives eth1. No other adapter qualifies, so number
// 1 gives an empty string.
TEST(GetMacAddress, AdapterZeroIsThePhysicalAdapterOfTheFirstIpAddress) {
    FakeAdapters adapters;
    plat::ScopedNetworkAdapterTable useAdapters(adapters);
    plat::NetworkTables t;
    t.interfaces = {{1, plat::kIfTypeLoopback, {0, 0, 0, 0, 0, 0}, "lo"},
                    {2, plat::kIfTypePpp, {'D', 'E', 'S', 'T', 0, 1}, "wan"},
                    {3, plat::kIfTypeEthernet, {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}, "eth0"},
                    {4, plat::kIfTypeEthernet, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, "eth1"}};
    // The WAN pseudo-adapter and the loopback come first in the address table; eth0 has none.
    t.addresses = {{{10, 0, 0, 1}, {255, 0, 0, 0}, 2}, {{127, 0, 0, 1}, {255, 0, 0, 0}, 1},
                   {{192, 168, 1, 9}, {255, 255, 255, 0}, 4}};
    adapters.tables = t;
    EXPECT_EQ(GetMacAddress(0), "001122334455");
    EXPECT_EQ(GetMacAddress(1), "");
    // The tables stay filled; the nonzero result alone must make the lookup come back empty.
    adapters.result = 5;
    EXPECT_EQ(GetMacAddress(0), "");
}

}  // namespace
