// The descriptor requests of the walk against a hub that answers from given descriptors, with
// replies cut or altered to show every check.
#include <functional>

#include "platform/usb/descriptors.h"
#include "tests/device/usb_tree/usb_tree_fixture.h"

namespace usbtest {
namespace {

namespace usb = plat::usb;
using Reply = std::optional<std::vector<uint8_t>>;
using fakeusb::Sysfs;

// A hub with one port whose descriptor replies all pass through answer, so a test can swap that
// one function to cut, alter or refuse replies while connection() still works from the same
// device. The default answer captures this: a copied or moved StubHub would go on reading the
// device of the old object, so tests build it in place.
class StubHub : public usb::Hub {
public:
    explicit StubHub(usb::DeviceDescriptors d) : device(std::move(d)) {
        answer = [this](int port, const usb::SetupPacket& s) { return usb::answerDescriptorRequest(device, port, s); };
    }
    std::optional<int> portCount() override { return 1; }
    std::optional<usb::Connection> connection(int) override { return usb::connectionOf(device); }
    std::optional<std::string> driverKey(int) override { return std::nullopt; }
    std::optional<std::string> externalHubName(int) override { return std::nullopt; }
    Reply descriptorRequest(int port, const usb::SetupPacket& s) override { return answer(port, s); }

    usb::DeviceDescriptors device;
    std::function<Reply(int, const usb::SetupPacket&)> answer;
};

// The raw bytes of a device with one configuration: the device descriptor, naming strings 1, 2 and
// 3 as manufacturer, product and serial number, followed directly by the configuration.
std::vector<uint8_t> WithConfiguration(const std::vector<uint8_t>& configuration) {
    return Sysfs::concat(fakeusb::deviceDescriptor(0, 1, 2, 1, 2, 3), configuration);
}

// The configuration is fetched in two steps, first the 9-byte header, then as many bytes as the
// total length in that header says. Each case spoils one step, and the result must then be empty
// rather than a partial configuration.
TEST(GetConfigDescriptor, BothRepliesMustHaveTheLengthAsked) {
    const std::vector<uint8_t> configuration = fakeusb::configuration({{0, 8, 0}});
    StubHub hub({WithConfiguration(configuration), {}});
    auto whole = GetConfigDescriptor(hub, 1);
    ASSERT_TRUE(whole);
    // A reply carries 12 bytes of request header before the descriptor, and GetConfigDescriptor
    // leaves them in its result, so the descriptor itself starts at offset 12.
    EXPECT_EQ(std::vector<uint8_t>(whole->begin() + 12, whole->end()), configuration);

    // The length asked tells the two requests apart: 9 is the header, anything above is the whole
    // configuration. Offsets 12 + 2 and 12 + 3 are the low and high byte of the total length; set
    // to 9 and 0 they claim a configuration with nothing behind its header.
    struct Case {
        const char* what;
        // Alters the reply to a request of the given length; false: the request fails.
        std::function<bool(std::vector<uint8_t>&, uint16_t)> alter;
    } cases[] = {
        {"the first reply short", [](std::vector<uint8_t>& r, uint16_t asked) { if (asked == 9) r.pop_back(); return true; }},
        {"the second reply short", [](std::vector<uint8_t>& r, uint16_t asked) { if (asked > 9) r.pop_back(); return true; }},
        {"the second reply long", [](std::vector<uint8_t>& r, uint16_t asked) { if (asked > 9) r.push_back(0); return true; }},
        {"a total length of 9", [](std::vector<uint8_t>& r, uint16_t) { r[12 + 2] = 9; r[12 + 3] = 0; return true; }},
        {"the second request failing", [](std::vector<uint8_t>&, uint16_t asked) { return asked == 9; }},
    };
    for (const Case& c : cases) {
        // An empty Reply stands for a failed request, which happens when alter returns false or
        // when the device itself has no answer. Otherwise the altered copy is handed on.
        hub.answer = [&](int port, const usb::SetupPacket& s) {
            Reply r = usb::answerDescriptorRequest(hub.device, port, s);
            return r && c.alter(*r, s.length) ? r : Reply();
        };
        EXPECT_FALSE(GetConfigDescriptor(hub, 1)) << c.what;
    }
}

// The walk steps from descriptor to descriptor by their length bytes, and each whole interface
// overwrites the class found before. A wrong length stops the walk but keeps what was found up to
// there.
TEST(ParseConfigDescriptor, TheLastWholeInterfaceBeforeAWrongLengthCounts) {
    const std::vector<uint8_t> header(12, 0);
    // The total length in bytes 2 and 3 stays 0 here, yet the interfaces behind it must be found:
    // the end of the buffer bounds the walk, not this field.
    const std::vector<uint8_t> config = {9, 2, 0, 0, 2, 1, 0, 0x80, 50};
    // The class sits at offset 5. The resize makes the byte count agree with the length byte, so
    // interface(3, 10) is a complete 10-byte descriptor whose only flaw is its length.
    auto interface = [](uint8_t cls, uint8_t length = 9) {
        std::vector<uint8_t> d = {length, 4, 0, 0, 0, cls, 0, 0, 0};
        d.resize(length, 0);
        return d;
    };
    const std::vector<uint8_t> endpoint = {7, 5, 0x81, 2, 0, 2, 0};
    // Wherever the walk has to end early, an interface of another class follows the bad
    // descriptor. With storage (8), a bad one and HID (3), the result 8 shows the walk stopped and
    // 3 would show it went on. A zero length would otherwise keep the walk on the same spot, and
    // the cut interface claims 9 bytes where 6 are left.
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> parts;
        int expectedClass;
    } cases[] = {
        {"storage then HID", {config, interface(8), endpoint, interface(3)}, 3},
        {"HID then storage", {config, interface(3), interface(8), endpoint}, 8},
        {"an unknown descriptor is skipped", {config, interface(3), {5, 0x24, 1, 2, 3}, interface(8)}, 8},
        {"an interface of 10 bytes ends the walk", {config, interface(8), interface(3, 10), interface(3)}, 8},
        {"an endpoint of 6 bytes ends the walk", {config, interface(8), {6, 5, 0x81, 2, 0, 2}, interface(3)}, 8},
        {"a configuration of 8 bytes ends the walk", {{8, 2, 0, 0, 1, 1, 0, 0}, interface(8)}, -1},
        {"a zero length ends the walk", {config, interface(8), {0, 4}, interface(3)}, 8},
        {"a descriptor past the end is not read", {config, interface(8), {9, 4, 0, 0, 0, 3}}, 8},
        {"no interface", {config, endpoint}, -1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = header;
        for (const auto& part : c.parts) bytes.insert(bytes.end(), part.begin(), part.end());
        // A fresh record for each case, because the class is -1 only as long as no interface has
        // been stored in it.
        TUsbPortRecord record;
        ParseConfigDescriptor(bytes, record);
        EXPECT_EQ(record.InterfaceClass(), c.expectedClass) << c.what;
    }
}

// "Disk" makes a descriptor of 2 + 4 x 2 = 10 bytes, so the good reply has 12 + 10 = 22 bytes,
// with the length at offset 12 and the type at 13. The length byte must be even and match exactly
// what follows the header.
TEST(ReadStringDescriptor, OnlyAWholeEvenStringDescriptorCounts) {
    StubHub hub({WithConfiguration(fakeusb::configuration({{0, 8, 0}})), {{2, "Disk"}}});
    auto good = ReadStringDescriptor(hub, 1, 2, usb::kDefaultLanguage);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Text, u"Disk");
    // Each case breaks one rule. The odd case also cuts the reply to 9 descriptor bytes, so that
    // length and size agree and only the oddness is wrong; the next two claim 12 bytes where 10
    // are present, and 10 where 12 are.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> alter;
    } cases[] = {
        {"not a string descriptor", [](std::vector<uint8_t>& r) { r[13] = 2; }},
        {"an odd length", [](std::vector<uint8_t>& r) { r[12] = 9; r.resize(12 + 9); }},
        {"longer than the reply", [](std::vector<uint8_t>& r) { r[12] = 12; }},
        {"shorter than the reply", [](std::vector<uint8_t>& r) { r.push_back(0); r.push_back(0); }},
        {"a single byte", [](std::vector<uint8_t>& r) { r.resize(13); }},
    };
    for (const Case& c : cases) {
        hub.answer = [&](int port, const usb::SetupPacket& s) {
            Reply r = usb::answerDescriptorRequest(hub.device, port, s);
            c.alter(*r);
            return r;
        };
        EXPECT_FALSE(ReadStringDescriptor(hub, 1, 2, usb::kDefaultLanguage)) << c.what;
    }
}

// For each string index the languages are read in the order string 0 lists them, here 0x0407 and
// then 0x0409. A later language overwrites an earlier one in the record, but a failed read leaves
// the earlier text in place.
TEST(ReadStringDescriptors, EveryIndexInEveryLanguageTheLastOneInTheRecord) {
    StubHub hub({WithConfiguration(fakeusb::configuration({{0, 8, 5}}, 4)), {}});
    // A string descriptor of 6 bytes: length, type 3, then two language ids with the low byte
    // first.
    const std::vector<uint8_t> languages = {6, 3, 0x07, 0x04, 0x09, 0x04};
    hub.answer = [&](int port, const usb::SetupPacket& s) -> Reply {
        // In a descriptor request the high byte of value is the descriptor type and the low byte
        // its index; for strings, index holds the language. Requests of other types still get the
        // real device's answer.
        if (s.value >> 8 != usb::kStringDescriptor) return usb::answerDescriptorRequest(hub.device, port, s);
        const uint8_t index = s.value & 0xFF;
        std::vector<uint8_t> d = index == 0 ? languages
                                 : index == 3 && s.index == 0x0409
                                     ? std::vector<uint8_t>{}
                                     : usb::stringDescriptorOf(std::to_string(index) + (s.index == 0x0407 ? "de" : "en"));
        // An empty vector marks the one string that fails, number 3 in English.
        if (d.empty()) return std::nullopt;
        // The 12 header bytes go in front as in real replies, with the port number in the first
        // one.
        d.insert(d.begin(), 12, 0);
        d[0] = static_cast<uint8_t>(port);
        return d;
    };
    TUsbPortRecord record;
    const auto configuration = GetConfigDescriptor(hub, 1);
    ASSERT_TRUE(configuration);
    const auto all = ReadStringDescriptors(hub, 1, *hub.connection(1), *configuration, &record);
    EXPECT_EQ(Text(record.Manufacturer), "1en");
    EXPECT_EQ(Text(record.Product), "2en");
    EXPECT_EQ(Text(record.SerialNumber), "3de") << "the English serial failed: the last one read counts";
    // string 0, then 2 + 2 + 1 device strings, then configuration 4 and interface 5 in both.
    ASSERT_EQ(all.size(), 1u + 5u + 4u);
    EXPECT_EQ(all.back().Index, 5);
    EXPECT_EQ(all.back().Language, 0x0409);

    // Now every request fails, even the one for the language list. The connection and the
    // configuration are already at hand, so only the string reads are tested, and they must leave
    // the record as it was.
    hub.answer = [](int, const usb::SetupPacket&) { return Reply(); };
    TUsbPortRecord untouched;
    EXPECT_TRUE(ReadStringDescriptors(hub, 1, *hub.connection(1), *configuration, &untouched).empty());
    EXPECT_EQ(untouched.Manufacturer[0], 0);
}

// Covers the UTF-8 lengths of 2, 3 and 4 bytes, the last from a surrogate pair.
TEST(WideToAnsi, Utf16BecomesUtf8) {
    EXPECT_EQ(WideToAnsi(u"Disk"), "Disk");
    EXPECT_EQ(WideToAnsi(u"\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(WideToAnsi(u"\U0001F600"), "\xf0\x9f\x98\x80");
    // An array, since a string literal may not name a lone surrogate. The half pair becomes U+FFFD
    // (EF BF BD) and the letter after it survives. The expected literal is split before "a"
    // because the hex escape would otherwise take that letter as a further digit.
    const char16_t lone[] = {0xD800, 'a', 0};
    EXPECT_EQ(WideToAnsi(lone), "\xef\xbf\xbd" "a");
    EXPECT_EQ(WideToOem(u"\u00e9"), WideToAnsi(u"\u00e9"));
}

}  // namespace
}  // namespace usbtest
