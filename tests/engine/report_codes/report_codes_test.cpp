/*
 * Checks GetErrorCode, which turns the program's error numbers into report codes, against a second
 * copy of the mapping kept here. The rows of kCodes serve twice: as the expected answers for known
 * numbers, and as the set that decides which numbers count as unknown. DebugLines captures debug
 * output for one scope, so the tests can also tell a silent lookup from one that reports an
 * unknown number. Known numbers must leave no line, and an unknown one must give 0xFEED and a
 * single line.
 */
#include "engine/sequencer/report_codes.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "platform/sys/debug.h"

namespace {

struct CodeCase {
    int errCode;
    int reportCode;
};

// The operators' report codes, written out independently of the code under test.
const CodeCase kCodes[] = {
    {0, 0x0000},
    {3002, 0x0010},
    {3003, 0x0011},
    {4013, 0x0012},
    {3004, 0x0013},
    {3006, 0x0014},
    {3007, 0x0015},
    {3008, 0x0016},
    {3009, 0x0017},
    {3174, 0x1001},
    {4050, 0x1003},
    {3015, 0x1010},
    {3014, 0x1020},
    {3021, 0x1030},
    {3011, 0x1040},
    {3020, 0x1080},
    {3022, 0x1081},
    {3024, 0x1082},
    {3012, 0x1083},
    {3013, 0x1084},
    {3025, 0x1085},
    {4002, 0x1086},
    {3040, 0x1088},
    {3176, 0x1090},
    {3177, 0x1091},
    {3178, 0x1092},
    {3187, 0x1093},
    {3185, 0x1094},
    {4010, 0x1100},
    {4011, 0x1101},
    {4012, 0x1102},
    {3031, 0x1200},
    {3032, 0x1201},
    {4003, 0x1210},
    {3030, 0x1211},
    {3023, 0x1212},
    {3173, 0x1213},
    {4052, 0x1214},
    {2003, 0x2F01},
    {3188, 0x3810},
    {3300, 0x3900},
    {3084, 0x4101},
    {3131, 0x4102},
    {3181, 0x4103},
    {3183, 0x4104},
    {4004, 0x4105},
    {3110, 0x4801},
    {3111, 0x4810},
    {3112, 0x4820},
    {3113, 0x4850},
    {3114, 0x4852},
    {3083, 0x4855},
    {3115, 0x4858},
    {3117, 0x4860},
    {3125, 0x4910},
    {3116, 0x4911},
    {3121, 0x4912},
    {3118, 0x4A10},
    {3119, 0x4A11},
    {3120, 0x4A20},
    {3123, 0x4B01},
    {3122, 0x4B02},
    {3124, 0x4B03},
    {3126, 0x4B04},
    {3170, 0x5011},
    {3171, 0x5012},
    {3172, 0x5013},
    {4001, 0x5014},
    {3147, 0x5015},
    {3145, 0x501A},
    {3143, 0x501B},
    {3142, 0x501C},
    {3130, 0x5020},
    {3146, 0x5025},
    {3158, 0x5031},
    {3141, 0x5040},
    {3148, 0x5041},
    {3149, 0x5042},
    {3150, 0x5043},
    {3151, 0x5044},
    {3152, 0x5045},
    {3153, 0x5046},
    {3154, 0x5047},
    {3155, 0x5048},
    {3140, 0x5049},
    {3175, 0x6010},
    {3144, 0x6011},
    {3036, 0x6014},
    {3037, 0x6015},
    {3035, 0x6018},
    {3033, 0x6021},
    {3034, 0x6022},
    {3189, 0x6023},
    {3186, 0x6024},
    {3184, 0x6025},
    {3182, 0x6026},
    {3191, 0x7002},
    {3190, 0x7003},
    {2002, 0x8001},
    {182, 0x8002},
    {3180, 0x8003},
    {3156, 0x8004},
    {3157, 0x8005},
    {3159, 0x8006},
    {3160, 0x8007},
    {3161, 0x8008},
    {3162, 0x8009},
    {3163, 0x800A},
    {3132, 0x800B},
    {4051, 0x800C},
    {3053, 0x8010},
    {3054, 0x8011},
    {3055, 0x8012},
    {3056, 0x8013},
    {3057, 0x8014},
    {3058, 0x8015},
    {3059, 0x8016},
    {3060, 0x8017},
    {3061, 0x8018},
    {3062, 0x8019},
    {3063, 0x801A},
    {3064, 0x801B},
    {3065, 0x801C},
    {3066, 0x801D},
    {3052, 0x801E},
    {2001, 0x801F},
    {3050, 0x8020},
    {3051, 0x8021},
    {3085, 0x8040},
    {3086, 0x8041},
    {3089, 0x8050},
    {3081, 0x8051},
    {3082, 0x8052},
    {3087, 0x8053},
    {3088, 0x8054},
    {3080, 0x8055},
    {3090, 0x8056},
    {3038, 0x8057},
    {3041, 0x8058},
    {3039, 0x8059},
    {3016, 0xE010},
    {3017, 0xE012},
    {3010, 0xF701},
    {3005, 0xF702},
    {3200, 0xF801},
    {3201, 0xF802},
    {3202, 0xF803},
    {3203, 0xF804},
    {3204, 0xF805},
    {3205, 0xF806},
    {3206, 0xF807},
    {3207, 0xF808},
    {3208, 0xF809},
    {3209, 0xF80A},
    {3210, 0xF80B},
    {3211, 0xF80C},
    {3212, 0xF80D},
    {3213, 0xF80E},
    {3214, 0xF80F},
    {3215, 0xF810},
    {3216, 0xF811},
    {3217, 0xF812},
    {3218, 0xF813},
};

// Collects the debug lines while it lives.
class DebugLines {
public:
    // The sink captures this, so the object has to stay where it was built until the destructor
    // takes the sink away.
    DebugLines() {
        plat::setDebugEnabled(true);
        plat::installDebugSink([this](const std::string& line) { lines.push_back(line); });
    }
    // The sink goes first, because it writes into a vector that dies right after this body. Debug
    // output ends switched off, whatever its state was before.
    ~DebugLines() {
        plat::installDebugSink({});
        plat::setDebugEnabled(false);
    }
    std::vector<std::string> lines;
};

TEST(GetErrorCode, EveryErrorCodeOfTheTableGivesItsReportCode) {
    // Pins the number of rows, so a row dropped or added by accident shows up even when the
    // remaining ones still match.
    ASSERT_EQ(std::size(kCodes), 163u);
    DebugLines debug;
    for (const CodeCase& c : kCodes) {
        EXPECT_EQ(GetErrorCode(c.errCode), c.reportCode) << "ErrCode " << c.errCode;
    }
    // One collector covers the whole loop: a single known code that took the unknown path would
    // leave a line here.
    EXPECT_TRUE(debug.lines.empty());
}

TEST(GetErrorCode, CodesOutsideTheTableGiveFeed) {
    std::set<int> known;
    for (const CodeCase& c : kCodes) known.insert(c.errCode);
    // Values the scan below does not reach: a negative number, the largest 16-bit value and the
    // largest 32-bit signed value.
    std::vector<int> outside = {-1, 65535, 0x7FFFFFFF};
    // Starts at 1 because 0 has a row of its own, and runs past 4052, the highest number in the
    // table. For example 182 is skipped as known, while 183 is added.
    for (int code = 1; code <= 5000; ++code) {
        if (!known.count(code)) outside.push_back(code);
    }
    for (int code : outside) EXPECT_EQ(GetErrorCode(code), 0xFEED) << "ErrCode " << code;
}

TEST(GetErrorCode, AnUnknownCodeSendsOneDebugLine) {
    // 3179 falls in the gap between the rows 3178 and 3180, and 234 lies well away from its
    // neighbours.
    for (int code : {3179, 234}) {
        // A new collector for each code, so the count below belongs to this one lookup.
        DebugLines debug;
        EXPECT_EQ(GetErrorCode(code), kUnknownReportCode);
        // Fatal on purpose: the next line reads element 0, which must exist.
        ASSERT_EQ(debug.lines.size(), 1u);
        EXPECT_EQ(debug.lines[0], "GetErrorCode:: Unknown code: " + std::to_string(code));
    }
}

}  // namespace
