// The NAND MLC flash test: which flash is tested, its geometry, the capacity rewrite and the
// order of the block tests.
#include "device/nand_test.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "records/globals.h"
#include "device/vendor_queries.h"
#include "platform/ini/ini.h"
#include "platform/sys/debug.h"

namespace {

using namespace proto::nand;

constexpr uint8_t kTestedMaker = 0x98;
constexpr int kD2 = 1;
constexpr int kD3 = 2;
constexpr int kNeither = 255;
// Seven bytes are compared both times. The rows of kIdBefore start with 0x00 and are matched from
// the first byte of the reply.
constexpr uint32_t kIdCompared = 7;

// The flash IDs before and after the capacity rewrite, by flash type.
constexpr uint8_t kIdBefore[2][kIdCompared] = {{0x00, 0x98, 0xD5, 0x94, 0x32, 0x76, 0x54},
                                               {0x00, 0x98, 0xD5, 0x98, 0xB2, 0x76, 0x54}};
// These rows start at the maker byte 0x98, so the compare after the rewrite begins one byte into
// each reply entry.
constexpr uint8_t kIdAfter[2][kIdCompared] = {{0x98, 0xD7, 0x95, 0x32, 0x7A, 0x54, 0x0A},
                                              {0x98, 0xD7, 0x99, 0xB2, 0x7A, 0x54, 0x0A}};

uint32_t nandSetting(const char* key, uint32_t fallback) {
    return plat::ini::readInt(ParameterData.ParameterFilePath, "NAND Test", key, fallback);
}

}  // namespace

// Text beyond 255 characters is cut off. Message holds one text only, so a later message replaces
// an earlier one. The finished text goes out through "%s", because a percent sign in it would
// otherwise be read as a format.
void CNandTest::Say(const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    Message = text;
    plat::debugOut("%s", text);
}

void CNandTest::Note(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Say(format, args);
    va_end(args);
}

// The fixed result 1 lets a caller report and return in one statement.
int CNandTest::Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Say(format, args);
    va_end(args);
    return 1;
}

// A flash-detail block that cannot be used: 2.
int CNandTest::Refuse(const char* text) {
    Note("%s", text);
    return 2;
}

// Both bytes have to agree: 4 with 0x80 (128 pages per block) is D2, 8 with 0xC0 (192 pages) is
// D3. Any other pairing counts as neither.
int CNandTest::GetFlashTypeD2D3(const uint8_t* detail) {
    if (detail[64] == 4 && detail[82] == 0x80) return kD2;
    if (detail[64] == 8 && detail[82] == 0xC0) return kD3;
    return kNeither;
}

// Taking n - 1 first keeps exact powers of two from rounding up: 128 gives 127 and so 7 bits,
// while 192 gives 191 and so 8. Both 0 and 1 give 0.
uint32_t CNandTest::Log2Ceil(uint32_t n) {
    uint32_t bits = 0;
    for (uint32_t v = n ? n - 1 : 0; v; v >>= 1) ++bits;
    return bits;
}

// The members are reset first and CeCount is set last, so after a result of -1 CeCount is 0 and
// the loops over chip enables have nothing to visit.
int CNandTest::DecodeFlashDetail(const uint8_t* detail) {
    DiesPerCe = ZonesPerDie = CeCount = PagesPerBlock = 0;
    BlocksPerZone = 0;
    PagesPerBlock = detail[82];
    const uint8_t dieShift = detail[83];
    // Shifts that leave the 8-bit counts behind give 0, as the counts' width does.
    DiesPerCe = dieShift < 8 ? static_cast<uint8_t>(1u << dieShift) : 0;
    // w is what remains of the width in byte 81 after the page bits and, with byte 85 set, one
    // more bit. For example, a width of 19 with 128 pages and byte 85 clear leaves 19 - 7 = 12,
    // hence 4 zones of 1024 blocks; a die shift of 1 makes that 2 zones for each of 2 dies.
    const int w = detail[81] - static_cast<int>(Log2Ceil(PagesPerBlock)) - (detail[85] ? 1 : 0);
    if (w > 10) {
        const uint8_t zones = w - 10 < 8 ? static_cast<uint8_t>(1u << (w - 10)) : 0;
        // More dies than zones shifts this down to 0, which DoMLCTest refuses.
        ZonesPerDie = dieShift < 8 ? static_cast<uint8_t>(zones >> dieShift) : 0;
        BlocksPerZone = 1024;
    } else {
        ZonesPerDie = 1;
        BlocksPerZone = w >= 0 ? 1u << w : 0;
    }
    // The extra blocks are a big-endian pair: bytes 1 and 4 mean 260, which turns a zone of 1024
    // blocks into one of 1284. Byte 85 and a nonzero count have to appear together.
    const uint32_t extra = detail[87] * 256u + detail[88];
    if (detail[85]) {
        BlocksPerZone += extra;
        if (extra == 0) return -1;
    } else if (extra != 0) {
        return -1;
    }
    CeCount = detail[496];
    return 0;
}

int CNandTest::ReWriteCapacity(uint8_t letter, const uint8_t* detail, int type) {
    const uint32_t original = nandSetting("Original Capacity per CE", 0);
    const uint32_t replaced = nandSetting("New Capacity per CE", 0);
    const uint32_t diesPerCe = nandSetting("New Die no per CE ", 0);
    const uint8_t ces = static_cast<uint8_t>(nandSetting("CE no of device", 0));
    // The comparison serves as the row index: false picks the D2 row 0, true the D3 row 1.
    const uint8_t* before = kIdBefore[type == kD3];
    const uint8_t* after = kIdAfter[type == kD3];

    uint8_t reply[kReadIdLength] = {};
    if (NT_Test_ReadID(letter, reply) != 0) return Fail(" Read Flash ID Error !!");
    if (std::memcmp(reply, before, kIdCompared) != 0) return Fail(" Compare Flash ID Error Before !!");
    if (original != 2048 && replaced != 4096) return Fail(" Capacity setting Error !!");
    // The command carries each capacity in one byte, in units of 1024: 2048 is sent as 2 and 4096
    // as 4.
    const auto oldGb = static_cast<uint8_t>(original / 1024), newGb = static_cast<uint8_t>(replaced / 1024);
    for (uint8_t ce = 0; ce < ces; ++ce)
        if (NT_Test_ReWrite(letter, ce, oldGb, newGb) != 0) return Fail(" NT_Test_ReWrite Fail !! ");
    // Without this, IDs left from the first read could take part in the check after the rewrite.
    std::memset(reply, 0, sizeof reply);
    if (NT_Test_ReadID(letter, reply) != 0) return Fail(" Read Flash ID Error !!");
    // Entries that the reply cannot hold count as not rewritten.
    for (uint64_t i = 0; i < uint64_t{ces} * diesPerCe; ++i)
        if ((i + 1) * kIdEntryLength > kReadIdLength ||
            std::memcmp(reply + i * kIdEntryLength + 1, after, kIdCompared) != 0)
            return Fail(" Compare Flash ID Error After!!");
    DecodeFlashDetail(detail);
    if (ces != CeCount) return Fail(" The Flash CE Does Different To Setting !!");
    return 0;
}

// Patches two characters of the template: index 20 is the 2 of "D2", the last one the test number.
// Family '3' and test 5 give "Max Error Bits for D3 flash MLC Test 5". The number must be a single
// digit. The fallback limit is 6 bits.
void CNandTest::LoadErrorBitLimit(char family, int test) {
    std::string key = "Max Error Bits for D2 flash MLC Test 1";
    key[20] = family;
    key.back() = static_cast<char>('0' + test);
    ErrorBitLimit = static_cast<int32_t>(nandSetting(key.c_str(), 6));
}

// Takes the controller out of test mode on a way out after a failure; the failure stands.
int CNandTest::LeaveTestMode(uint8_t letter, int result) {
    NT_Test_Mode(letter, kLeaveTestMode);
    return result;
}

// Runs the family's tests in table order and stops at the first failure, whose table text replaces
// the more detailed message of the block test in Message.
int CNandTest::RunBlockTests(uint8_t letter, int type) {
    struct Step {
        int (CNandTest::*test)(uint8_t);
        const char* failure;
    };
    static const Step d2[] = {{&CNandTest::MLCTestD2_1, " MLC Test1 Fail "},
                              {&CNandTest::MLCTestD2_2, " MLC Test2 Fail "},
                              {&CNandTest::MLCTestD2_3, " MLC Test3 Fail "},
                              {&CNandTest::MLCTestD2_4, " MLC Test4 Fail "}};
    static const Step d3[] = {{&CNandTest::MLCTestD3_1, " MLC Test1 Fail "},
                              {&CNandTest::MLCTestD3_2, " MLC Test2 Fail "},
                              {&CNandTest::MLCTestD3_3, " MLC Test3 Fail "},
                              {&CNandTest::MLCTestD3_5, " MLC Test5 Fail "},
                              {&CNandTest::MLCTestD3_6, " MLC Test6 Fail "}};
    const Step* steps = type == kD2 ? d2 : d3;
    const size_t count = type == kD2 ? std::size(d2) : std::size(d3);
    for (size_t i = 0; i < count; ++i)
        if ((this->*steps[i].test)(letter) != 0) return Fail("%s", steps[i].failure);
    return 0;
}

// Up to the switch into test mode a failure can return directly. From there on each failing way
// out has to pass through LeaveTestMode, or the controller would stay in test mode.
int CNandTest::DoMLCTest(uint8_t letter) {
    uint8_t id[kFlashIdLength] = {};
    if (NT_GetFlashExtendID(letter, id) != 0) return Fail(" GetFlashDetail Fail!! ");
    if (id[0] != kTestedMaker) return 0;
    uint8_t detail[kFlashDetailLength] = {};
    if (GetFlashDetail(letter, detail) != 0) return Refuse(" GetFlashDetail Fail!! ");
    if (detail[0] != 'B' && detail[2] != 'P') return Refuse(" GetFlashDetail Error!! ");
    const int type = GetFlashTypeD2D3(detail);
    if (type == kNeither) {
        Note(" Not support Non Toshiba!! ");
        return 0;
    }
    if (NT_Test_Mode(letter, kEnterTestMode) != 0) return Fail(" MLC Test Start Fail ");

    // A geometry without dies would test no block at all: that flash is not passed untested.
    if (DecodeFlashDetail(detail) != 0 || CeCount == 0 || DiesPerCe == 0 || ZonesPerDie == 0)
        return LeaveTestMode(letter, Refuse(" GetFlashDetail Error!! "));
    if (nandSetting("Re-Write ROM Code Enable", 0) != 0) {
        const uint32_t flashType = nandSetting("Flash Type", 0);
        // The fallback 0 matches neither D2 (1) nor D3 (2), so a rewrite goes ahead only when the
        // parameter file names the type that was detected.
        if (flashType == 255 || flashType != static_cast<uint32_t>(type))
            return LeaveTestMode(letter, Fail(" Flsah Type Error !!!! "));
        if (ReWriteCapacity(letter, detail, type) != 0) return LeaveTestMode(letter, Fail(" Re-Write ROM Code Fail "));
    }
    // One query on the first block stands for the whole drive, and it comes before the block tests
    // write any pattern.
    if (NT_Test_Block(letter, 0, 0, 0, kBlockReadProtectQuery) != 0)
        return LeaveTestMode(letter, Fail(" Flash Read Protect "));
    // RunBlockTests has already set the message, so only the result is passed on.
    if (RunBlockTests(letter, type) != 0) return LeaveTestMode(letter, 1);
    if (NT_Test_Mode(letter, kLeaveTestMode) != 0) return Fail("MLC Test End Fail");
    return 0;
}
