/*
 * Checks the small file, number and text helpers, mostly through tables of input and expected
 * result. Apart from StrToIntDefault they answer 0 for success and a code of their own for each
 * kind of failure. File cases use real files in the temporary folder, while waiting is measured on
 * a virtual clock. Outputs are filled with a marker beforehand, so that untouched memory can be
 * told from written memory.
 */
#include "app/config/small_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "param_file.h"
#include "platform/sys/clock.h"

namespace {

// A path that is not found is tried again after a 10 ms sleep, and a folder counts as not found.
// The clock adds up its sleeps, hence the difference taken around each call.
TEST(FileExists, FindsOnlyRegularFilesAndLooksTwice) {
    plat::VirtualClock clock;
    plat::ScopedClock use(clock);
    std::string file = WriteTempFile("present.ini", "x");
    std::filesystem::create_directories(TempFolder() + "/a-folder");
    struct Case {
        std::string path;
        int result;
        uint64_t slept;
    };
    const Case cases[] = {
        {file, 0, 0},
        {TempFolder() + "/absent.ini", 1, 10},
        {TempFolder() + "/a-folder", 1, 10},
        {TempFolder() + "/*.ini", 1, 10},  // no wildcard matching
        {"", 1, 10},
    };
    for (const Case& c : cases) {
        uint64_t before = clock.sleptMs();
        EXPECT_EQ(FileExists(c.path), c.result) << c.path;
        EXPECT_EQ(clock.sleptMs() - before, c.slept) << c.path;
    }
}

// Hex and negative texts are accepted. A number too large for int gives the default rather than a
// clipped value.
TEST(StrToIntDefault, GivesTheNumberOrTheDefault) {
    struct Case {
        const char* text;
        int def;
        int result;
    };
    for (const Case& c : {Case{"0x1F", 5, 31}, Case{"12", 5, 12}, Case{"-3", 5, -3}, Case{"abc", 5, 5},
                          Case{"", 5, 5}, Case{"99999999999", 5, 5}})
        EXPECT_EQ(StrToIntDefault(c.text, c.def), c.result) << c.text;
}

// A unit is 1 MiB, or 2048 sectors of 512 bytes. 5 GiB is 5120 units, 10485760 sectors, and one
// byte more adds a whole unit: 10487808. These sizes also exceed 32 bits.
TEST(ImageSizeToSectors, RoundsUpToWholeUnitsOf2048Sectors) {
    struct Case {
        uint64_t bytes;
        uint64_t sectors;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 2048}, Case{1024 * 1024, 2048}, Case{1024 * 1024 + 1, 4096},
                          Case{5ull << 30, 10485760}, Case{(5ull << 30) + 1, 10487808}}) {
        std::string path = TempFolder() + "/image-" + std::to_string(c.bytes);
        // resize_file needs an existing file.
        std::ofstream(path).close();
        std::filesystem::resize_file(path, c.bytes);  // sparse: large sizes cost nothing
        uint64_t out = 99;
        EXPECT_EQ(ImageSizeToSectors(path.c_str(), &out), 0) << c.bytes;
        EXPECT_EQ(out, c.sectors) << c.bytes;
        std::filesystem::remove(path);
    }
    // A path that cannot be measured gives 2 and sets the output to 0; a null argument gives 1.
    uint64_t out = 99;
    EXPECT_EQ(ImageSizeToSectors((TempFolder() + "/none.img").c_str(), &out), 2);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(ImageSizeToSectors(TempFolder().c_str(), &out), 2);
    EXPECT_EQ(ImageSizeToSectors(nullptr, &out), 1);
    EXPECT_EQ(ImageSizeToSectors("x", nullptr), 1);
}

// Just the first four characters of the ending count, so ".INIX" matches ".ini". Code 1 is a null
// argument, 2 a path shorter than four characters, 3 a different ending.
TEST(HasExtension, ComparesTheLastFourCharactersIgnoringCase) {
    struct Case {
        const char* path;
        const char* ending;
        int result;
    };
    for (const Case& c : {Case{"a.ini", ".ini", 0}, Case{"A.INI", ".ini", 0}, Case{"a.bat", ".ini", 3},
                          Case{".ini", ".INIX", 0}, Case{"ini", ".ini", 2}, Case{nullptr, ".ini", 1},
                          Case{"a.ini", nullptr, 1}})
        EXPECT_EQ(HasExtension(c.path, c.ending), c.result) << (c.path ? c.path : "(null)");
}

TEST(CharInText, FindsTheCharacter) {
    EXPECT_EQ(CharInText('W', "TXK461MP W5"), 0);
    EXPECT_EQ(CharInText('Q', "TXK461MP W5"), 15);
    EXPECT_EQ(CharInText('W', nullptr), 1);
    EXPECT_EQ(CharInText(0, "TXK461MP"), 2);
}

// The length byte counts itself, one more byte and two bytes per character, so 24 characters need
// 50. They lie in 12 two-byte units: the text takes the first byte of each unit, then the second
// bytes.
TEST(ExtractSerialText, TakesFirstThenSecondBytesOfTheUnits) {
    uint8_t page[528] = {};
    page[16] = 1;
    page[96] = 2 * 24 + 2;
    for (int u = 0; u < 12; ++u) {
        page[98 + 2 * u] = static_cast<uint8_t>('A' + u);
        page[99 + 2 * u] = static_cast<uint8_t>('a' + u);
    }
    char text[32];
    std::fill(std::begin(text), std::end(text), '#');
    EXPECT_EQ(ExtractSerialText(page, text), 0);
    EXPECT_EQ(std::string(text, 24), "ABCDEFGHIJKLabcdefghijkl");
    EXPECT_EQ(text[24], '#');  // nothing terminated

    struct Case {
        uint8_t flag, length;
        std::string expected;
    };
    // Length 8 gives (8 - 2) / 2 = 3 characters. Length 1 gives none, and 255, which would mean
    // 126, stops at 24. A flag of 0 leaves the text untouched.
    for (const Case& c : {Case{1, 8, "ABC#"}, Case{1, 1, "####"}, Case{1, 255, "ABCD"}, Case{0, 50, "####"}}) {
        std::fill(std::begin(text), std::end(text), '#');
        page[16] = c.flag;
        page[96] = c.length;
        ExtractSerialText(page, text);
        EXPECT_EQ(std::string(text, 4), c.expected) << int(c.length);
        EXPECT_EQ(text[24], '#');
    }
}

}  // namespace
