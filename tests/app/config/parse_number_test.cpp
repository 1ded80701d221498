/*
 * Checks ParseNumber against a table of texts, each with its return code and the number it must
 * store.
 */
#include "app/config/parse_number.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    int result;
    int32_t out;
};

TEST(ParseNumber, ReadsDecimalAndHexadecimalTexts) {
    // Blank texts count as 0, and a leading zero does not mean octal. Both 0xFFFFFFFF and
    // 4294967295 fill 32 bits and come out as -1; 4294967296 needs a 33rd bit and is refused.
    const Case cases[] = {
        {"0", 0, 0},           {"", 0, 0},
        {"   ", 0, 0},         {" 42 ", 0, 42},
        {"-1", 0, -1},         {"+7", 0, 7},
        {"0x1F", 0, 31},       {"0X1f", 0, 31},
        {"010", 0, 10},        {"12abc", 0, 12},
        {"0xFFFFFFFF", 0, -1}, {"4294967295", 0, -1},
        {"-2147483648", 0, INT32_MIN},
        {"abc", 2, 0},         {"-", 2, 0},
        {"x12", 2, 0},         {"4294967296", 2, 0},
        {"-2147483649", 2, 0}, {"99999999999999999999999", 2, 0},
    };
    for (const Case& c : cases) {
        // A start value that no row expects, so a refused text must really store 0.
        int32_t out = 77;
        EXPECT_EQ(ParseNumber(c.text, &out), c.result) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
    EXPECT_EQ(ParseNumber("1", nullptr), 1);
}

}  // namespace
