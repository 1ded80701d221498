// Configuration and string descriptors of the device on a hub port. Every walk over a
// descriptor block checks each descriptor's length against what is left of the block.
#include <algorithm>

#include "device/usb_tree/usb_device_tree.h"
#include "platform/usb/descriptors.h"

namespace {

namespace usb = plat::usb;

// Replies carry the request header in front of the descriptor, so every offset into a reply starts
// from this length.
constexpr std::size_t kHeader = usb::kRequestHeaderLength;
constexpr uint16_t kStringRequestLength = 255;

// USB sends the low byte first: 0x20, 0x01 reads as 0x0120. The caller must make sure that at + 1
// lies inside the block.
uint16_t Little16(const std::vector<uint8_t>& bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

usb::SetupPacket DescriptorRequest(uint8_t type, uint8_t index, uint16_t language, uint16_t length) {
    usb::SetupPacket setup;
    // The type goes into the high byte and the index into the low one, so string descriptor 2
    // (type 3) is requested as 0x0302.
    setup.value = static_cast<uint16_t>(type << 8 | index);
    setup.index = language;
    setup.length = length;
    return setup;
}

void StoreText(char16_t (&field)[256], const std::u16string& text) {
    // Longer text is cut to 255 units, which leaves room for the terminating zero.
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    std::copy_n(text.begin(), n, field);
    field[n] = 0;
}

void Append(std::vector<TUsbStringDescriptor>& to, const std::vector<TUsbStringDescriptor>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::optional<std::vector<uint8_t>> GetConfigDescriptor(usb::Hub& hub, int port) {
    // The full length is not known in advance, so the fixed 9-byte head is read first and its
    // total length, at bytes 2 and 3, sizes the second request. With a total of 32 the second
    // reply must be the header plus 32 bytes.
    const auto head = hub.descriptorRequest(port, DescriptorRequest(usb::kConfigurationDescriptor, 0, 0, 9));
    if (!head || head->size() != kHeader + 9) return std::nullopt;
    const uint16_t total = Little16(*head, kHeader + 2);
    if (total <= 9) return std::nullopt;
    auto whole = hub.descriptorRequest(port, DescriptorRequest(usb::kConfigurationDescriptor, 0, 0, total));
    // A shorter or longer reply is refused whole, so the walks below do not start on a partly read
    // configuration.
    if (!whole || whole->size() != kHeader + total) return std::nullopt;
    return whole;
}

std::optional<TUsbStringDescriptor> ReadStringDescriptor(usb::Hub& hub, int port, uint8_t index, uint16_t language) {
    const auto reply =
        hub.descriptorRequest(port, DescriptorRequest(usb::kStringDescriptor, index, language, kStringRequestLength));
    if (!reply || reply->size() < kHeader + 2) return std::nullopt;
    // The descriptor's own length must account for the whole reply and be even, as the text is
    // 16-bit units. A length of 10 holds 4 units after the two leading bytes; a length of 2 is
    // valid and gives empty text.
    const uint8_t length = (*reply)[kHeader];
    if ((*reply)[kHeader + 1] != usb::kStringDescriptor || reply->size() != kHeader + length || length % 2 != 0)
        return std::nullopt;
    TUsbStringDescriptor d;
    d.Index = index;
    d.Language = language;
    for (std::size_t at = kHeader + 2; at + 1 < reply->size(); at += 2) d.Text.push_back(static_cast<char16_t>(Little16(*reply, at)));
    return d;
}

std::vector<TUsbStringDescriptor> ReadStringDescriptorSet(usb::Hub& hub, int port, uint8_t index,
                                                          const std::vector<uint16_t>& languages) {
    std::vector<TUsbStringDescriptor> set;
    // A language whose request fails is left out, so the set can be shorter than the list of
    // languages.
    for (uint16_t language : languages)
        if (auto d = ReadStringDescriptor(hub, port, index, language)) set.push_back(*d);
    return set;
}

std::vector<TUsbStringDescriptor> ReadStringDescriptors(usb::Hub& hub, int port, const usb::Connection& connection,
                                                        const std::vector<uint8_t>& configuration,
                                                        TUsbPortRecord* record) {
    std::vector<TUsbStringDescriptor> all;
    // String 0 holds no text but the language codes the device supports, such as 0x0409, one in
    // each 16-bit unit. Without it there is no language to ask for, and nothing is read.
    const auto list = ReadStringDescriptor(hub, port, 0, 0);
    if (!list) return all;
    all.push_back(*list);
    const std::vector<uint16_t> languages(list->Text.begin(), list->Text.end());

    struct DeviceString {
        uint8_t index;
        char16_t (*field)[256];
    };
    // Bytes 14, 15 and 16 of a device descriptor are the string indexes of manufacturer, product
    // and serial number. Without a record the strings are still read and returned, just not
    // stored.
    const DeviceString deviceStrings[] = {
        {connection.deviceDescriptor[14], record ? &record->Manufacturer : nullptr},
        {connection.deviceDescriptor[15], record ? &record->Product : nullptr},
        {connection.deviceDescriptor[16], record ? &record->SerialNumber : nullptr},
    };
    for (const DeviceString& s : deviceStrings) {
        if (s.index == 0) continue;
        const auto set = ReadStringDescriptorSet(hub, port, s.index, languages);
        // When several languages answer, the record gets the text of the last one.
        if (!set.empty() && s.field) StoreText(*s.field, set.back().Text);
        Append(all, set);
    }

    for (std::size_t at : usb::descriptorOffsets(configuration, kHeader, configuration.size())) {
        const uint8_t length = configuration[at];
        const uint8_t type = configuration[at + 1];
        uint8_t index = 0;
        if (type == usb::kConfigurationDescriptor) {
            // A wrong length ends the walk, but the strings gathered so far are still returned.
            if (length != 9) break;
            index = configuration[at + 6];
        } else if (type == usb::kInterfaceDescriptor) {
            // Both accepted sizes have the interface's string index at byte 8.
            if (length != 9 && length != 11) break;
            index = configuration[at + 8];
        }
        // Index 0 means that the descriptor names no string; other descriptor types leave it at 0
        // as well.
        if (index != 0) Append(all, ReadStringDescriptorSet(hub, port, index, languages));
    }
    return all;
}

void ParseConfigDescriptor(const std::vector<uint8_t>& configuration, TUsbPortRecord& record) {
    for (std::size_t at : usb::descriptorOffsets(configuration, kHeader, configuration.size())) {
        const uint8_t length = configuration[at];
        const uint8_t type = configuration[at + 1];
        // The lengths are tested before the copy below, which takes a fixed 9 bytes. On a mismatch
        // the record keeps the interface stored before it, if there was one.
        if ((type == usb::kConfigurationDescriptor && length != 9) || (type == usb::kInterfaceDescriptor && length != 9) ||
            (type == usb::kEndpointDescriptor && length != 7))
            break;
        if (type != usb::kInterfaceDescriptor) continue;
        std::array<uint8_t, 9> interface{};
        std::copy_n(configuration.begin() + static_cast<std::ptrdiff_t>(at), 9, interface.begin());
        record.Interface = interface;
    }
}
