/*
 * Answers descriptor requests from stored bytes and texts, without touching a device.
 * answerDescriptorRequest() checks the packet, lets descriptorData() pick the descriptor by type
 * and index, and puts the header before the cut data. Configurations are found by walking their
 * total lengths from the end of the device descriptor; strings are built from UTF-8 on demand.
 * Stored bytes may be short or end early, so lengths found in them are checked against what is
 * there.
 */
#include "platform/usb/descriptors.h"

#include <algorithm>

namespace plat::usb {
namespace {

// 126 units give 2 + 2 * 126 = 254; 127 would give 256, which becomes 0 in the length byte.
constexpr std::size_t kMaxStringUnits = 126;  // a descriptor length fits one byte and stays even
// String 0 holds language ids instead of text: its length of 4, its type, then the one id, low
// byte first.
constexpr uint8_t kLanguageList[] = {4, kStringDescriptor, kDefaultLanguage & 0xFF, kDefaultLanguage >> 8};

// Does no range check: the caller must know that at + 1 is inside bytes.
uint16_t little16(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void putLittle16(std::vector<uint8_t>& bytes, uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
}

// The UTF-16 units of a UTF-8 text; a malformed sequence gives U+FFFD.
std::u16string utf16Of(const std::string& text) {
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow: 0xE2 >> 4 is 14, so two. A stray continuation
        // byte matches no case and gets -1.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        bool good = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; good && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            good = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (!good || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            units.push_back(u'\uFFFD');
            // Only the lead byte is skipped, so the bytes after it are looked at again: 0xC3
            // followed by "A" gives U+FFFD, then "A".
            ++i;
            continue;
        }
        // Units above 0xFFFF need a surrogate pair: U+1F600 leaves 0xF600, which splits into
        // 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return units;
}

// Where configuration `index` starts in the raw bytes, and how many of its bytes are there.
std::optional<std::pair<std::size_t, std::size_t>> configurationSpan(const std::vector<uint8_t>& raw,
                                                                     unsigned index) {
    std::size_t at = kDeviceDescriptorLength;
    for (unsigned k = 0;; ++k) {
        if (at + 2 > raw.size() || raw[at + 1] != kConfigurationDescriptor) return std::nullopt;
        const std::size_t left = raw.size() - at;
        // Bytes 2 and 3 hold the length of the configuration with all its descriptors; if the data
        // ends before them, what is left counts as the total.
        const std::size_t total = at + 4 <= raw.size() ? little16(raw, at + 2) : left;
        if (k == index) return std::make_pair(at, std::min(total, left));
        // A total of 0 would keep the walk on the same descriptor. One running past the end is
        // caught by the size test on the next round.
        if (total < 4) return std::nullopt;
        at += total;
    }
}

std::optional<std::vector<uint8_t>> descriptorData(const DeviceDescriptors& device, const SetupPacket& setup) {
    // The value packs type and index: 0x0302 is type 3, index 2.
    const uint8_t type = setup.value >> 8;
    const uint8_t index = setup.value & 0xFF;
    const std::vector<uint8_t>& raw = device.raw;
    if (type == kDeviceDescriptor) {
        if (raw.empty()) return std::nullopt;
        return std::vector<uint8_t>(raw.begin(), raw.begin() + std::min(raw.size(), kDeviceDescriptorLength));
    }
    if (type == kConfigurationDescriptor) {
        auto span = configurationSpan(raw, index);
        if (!span) return std::nullopt;
        auto first = raw.begin() + static_cast<std::ptrdiff_t>(span->first);
        return std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(span->second));
    }
    if (type != kStringDescriptor) return std::nullopt;
    // Answered before the language is compared, since a host asks for string 0 to learn the
    // languages.
    if (index == 0) return std::vector<uint8_t>(std::begin(kLanguageList), std::end(kLanguageList));
    auto text = device.strings.find(index);
    if (setup.index != kDefaultLanguage || text == device.strings.end()) return std::nullopt;
    return stringDescriptorOf(text->second);
}

}  // namespace

Connection connectionOf(const DeviceDescriptors& device) {
    Connection c;
    c.status = kDeviceConnected;
    std::copy_n(device.raw.begin(), std::min(device.raw.size(), kDeviceDescriptorLength), c.deviceDescriptor.begin());
    // Byte 4 of a device descriptor is its class.
    c.isHub = c.deviceDescriptor[4] == kHubClass;
    return c;
}

std::optional<std::vector<uint8_t>> answerDescriptorRequest(const DeviceDescriptors& device, int port,
                                                            const SetupPacket& setup) {
    if (setup.requestType != kGetDescriptorRequestType || setup.request != kGetDescriptor) return std::nullopt;
    auto data = descriptorData(device, setup);
    if (!data) return std::nullopt;
    std::vector<uint8_t> reply;
    // The port goes out as four bytes, low byte first: port 3 is 3, 0, 0, 0. With the eight bytes
    // of the setup packet the header is 12 bytes long.
    for (int shift = 0; shift < 32; shift += 8) reply.push_back(static_cast<uint8_t>(static_cast<uint32_t>(port) >> shift));
    reply.push_back(setup.requestType);
    reply.push_back(setup.request);
    putLittle16(reply, setup.value);
    putLittle16(reply, setup.index);
    putLittle16(reply, setup.length);
    // The header repeats the length asked for, while the data may be shorter. Asking for 9 bytes
    // of a 32-byte configuration gives 12 + 9 = 21.
    reply.insert(reply.end(), data->begin(), data->begin() + std::min<std::size_t>(data->size(), setup.length));
    return reply;
}

std::vector<uint8_t> stringDescriptorOf(const std::string& text) {
    std::u16string units = utf16Of(text);
    if (units.size() > kMaxStringUnits) units.resize(kMaxStringUnits);
    std::vector<uint8_t> d = {static_cast<uint8_t>(2 + 2 * units.size()), kStringDescriptor};
    for (char16_t u : units) putLittle16(d, u);
    return d;
}

std::vector<std::size_t> descriptorOffsets(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to) {
    std::vector<std::size_t> offsets;
    to = std::min(to, bytes.size());
    // A length of at least 2 guarantees both a type byte and progress. Lengths 9, 9 and 7 starting
    // at 18 give offsets 18, 27 and 36.
    for (std::size_t at = from; at + 2 <= to && bytes[at] >= 2 && at + bytes[at] <= to; at += bytes[at])
        offsets.push_back(at);
    return offsets;
}

}  // namespace plat::usb
