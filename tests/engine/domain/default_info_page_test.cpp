/*
 * Compares a built-in 512-byte page with its expected contents, range by range. The first test
 * marks each compared byte and requires zero everywhere else, except in the serial number's area,
 * which the second test reads by its own interleaved rule.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/protocol.h"
#include "engine/domain/default_info_page.h"

namespace {

// Both ends are inclusive, hence the + 1 on the end iterator.
std::vector<uint8_t> at(uint32_t from, uint32_t to) {
    return {DefaultDomainInfoPage.begin() + from, DefaultDomainInfoPage.begin() + to + 1};
}
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(DefaultDomainInfoPage, HoldsTheDescriptorsAndTheFixedSettings) {
    using namespace proto::domain;
    const std::string product = kDefaultProductText;
    const std::string vendor(1, kDefaultInquiryVendor);
    const std::string blanks(24, ' ');
    // The length bytes follow 2 + 2 x characters: 0x12 for eight, 0x1A for twelve and 0x22 for
    // sixteen. Strings with a zero byte inside are built with an explicit length, since they would
    // otherwise end at that zero.
    struct Case {
        uint32_t from, to;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, 21, {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, uint8_t(kDefaultVendorId), uint8_t(kDefaultVendorId >> 8),
                 uint8_t(kDefaultProductId), uint8_t(kDefaultProductId >> 8), 0x10, 0x01, 0x01, 0x02, 0x03, 0x01, 0x04,
                 0x03, 0x09, 0x04}},
        {44, 69, bytesOf("\x12\x03" + blanks)},
        {70, 95, bytesOf("\x1A\x03" + product + std::string(12, ' '))},
        {96, 97, {0x22, 0x03}},
        {148, 155, {0x01, 0x01, 0x10, 0x06, 0x05, 0x01, 0x00, 0x17}},
        {156, 171, bytesOf(product + "    ")},
        {172, 187, bytesOf(std::string("\x19\x00\x03", 3) + vendor + std::string(8, ' ') + "VOLK")},
        {196, 203, bytesOf(std::string("TaRnEx\x00\x07", 8))},
        {209, 228, bytesOf(std::string(20, ' '))},
        {234, 245, bytesOf(std::string(12, ' '))},
        {254, 285, {0x64, 0x64, 0x64, 0x64, 0x0F, 0x90, 0x00, 0x02, 0x05, 0x90, 0xA0, 0x00, 0x00, 0x00, 0xA2, 0xA5,
                    0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x17, 0x01, 0xA5}},
    };
    std::vector<bool> covered(512, false);
    for (const Case& c : cases) {
        EXPECT_EQ(at(c.from, c.to), c.bytes) << c.from;
        for (uint32_t i = c.from; i <= c.to; ++i) covered[i] = true;
    }
    // Bytes 98 to 121 hold the serial number and are left to the next test.
    for (uint32_t i = 98; i <= 121; ++i) covered[i] = true;
    for (uint32_t i = 0; i < 512; ++i) {
        if (!covered[i]) {
            EXPECT_EQ(DefaultDomainInfoPage[i], 0) << i;
        }
    }
}

// The serial number reads back by the page's own rule: character i at byte
// 98 + 2 x (i mod 12) + (i div 12), as many characters as its length byte says.
TEST(DefaultDomainInfoPage, HoldsTheDefaultSerialNumber) {
    const std::string serial = proto::domain::kDefaultSerialText;
    ASSERT_EQ(DefaultDomainInfoPage[96], 2 + 2 * serial.size());
    std::string read;
    // The first twelve characters go to even offsets and the others between them: character 0 is
    // at 98, character 12 at 99 and character 15 at 98 + 2 x 3 + 1 = 105.
    for (size_t i = 0; i < serial.size(); ++i) read += char(DefaultDomainInfoPage[98 + 2 * (i % 12) + i / 12]);
    EXPECT_EQ(read, serial);
    for (size_t i = serial.size(); i < 24; ++i) EXPECT_EQ(DefaultDomainInfoPage[98 + 2 * (i % 12) + i / 12], 0) << i;
}

}  // namespace
