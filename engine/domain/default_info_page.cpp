/*
 * Composes a 512-byte information page at compile time from the default identity constants and
 * fixed bytes. makePage starts from a zeroed page and places one run of bytes after another
 * through Writer, each at its own offset, so whatever no run covers stays zero.
 */
#include "engine/domain/default_info_page.h"

#include <initializer_list>
#include <string_view>

#include "device/protocol.h"

namespace {

using Page = std::array<uint8_t, 512>;

// at moves on with each byte, so chained calls lay their fields side by side. Writing past the
// page's end during constant evaluation stops the build.
struct Writer {
    Page& page;
    uint32_t at;
    constexpr Writer& bytes(std::initializer_list<uint8_t> values) {
        for (uint8_t v : values) page[at++] = v;
        return *this;
    }
    constexpr Writer& text(std::string_view chars) {
        for (char c : chars) page[at++] = static_cast<uint8_t>(c);
        return *this;
    }
    constexpr Writer& blanks(uint32_t count) {
        while (count--) page[at++] = ' ';
        return *this;
    }
};

// The page takes the low byte first: 0x1234 is stored as 0x34, 0x12.
constexpr uint8_t low(uint16_t v) { return static_cast<uint8_t>(v); }
constexpr uint8_t high(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

// Character i of a serial text stands at byte 98 + 2 x (i mod 12) + (i div 12).
constexpr void putSerial(Page& page, std::string_view serial) {
    // Characters 0 and 1 land two bytes apart, and character 12 fills the gap after character 0.
    // This holds for up to 24 characters; character 24 would overwrite character 1.
    for (uint32_t i = 0; i < serial.size(); ++i)
        page[proto::info::kSerialText + 2 * (i % 12) + i / 12] = static_cast<uint8_t>(serial[i]);
}

constexpr Page makePage() {
    using namespace proto::domain;
    Page page{};
    const std::string_view product = kDefaultProductText;
    const std::string_view serial = kDefaultSerialText;
    Writer{page, 0}.bytes({0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, low(kDefaultVendorId), high(kDefaultVendorId),
                           low(kDefaultProductId), high(kDefaultProductId), 0x10, 0x01, 0x01, 0x02, 0x03, 0x01})
        .bytes({0x04, 0x03, 0x09, 0x04});
    Writer{page, proto::info::kManufacturerLength}.bytes({0x12, 0x03}).blanks(24);
    Writer{page, proto::info::kProductLength}.bytes({0x1A, 0x03}).text(product).blanks(24 - product.size());
    // The length byte counts itself, the type byte and two bytes per character: 12 characters give
    // 26.
    Writer{page, proto::info::kSerialLength}.bytes({static_cast<uint8_t>(2 + 2 * serial.size()), 0x03});
    putSerial(page, serial);
    Writer{page, proto::info::kFirmwareMajor}.bytes({0x01, 0x01, 0x10, 0x06, 0x05, 0x01, 0x00, 0x17});
    // A 10-character product gets 6 blanks here and 14 in the descriptor above. More than 16
    // characters would wrap the count, and the page would no longer compile.
    Writer{page, proto::info::kInquiryProduct}.text(product).blanks(16 - product.size());
    // The vendor is a single character without a terminator, hence the view of length 1.
    Writer{page, proto::info::kMode}.bytes({0x19, 0x00, 0x03}).text({&kDefaultInquiryVendor, 1}).blanks(8).text("VOLK");
    Writer{page, proto::info::kSignature}.text(proto::kSignature).bytes({0x00, 0x07});
    Writer{page, 209}.blanks(20);
    Writer{page, 234}.blanks(12);
    Writer{page, 254}.bytes({0x64, 0x64, 0x64, 0x64, 0x0F, 0x90, 0x00, 0x02, 0x05, 0x90, 0xA0, 0x00, 0x00, 0x00, 0xA2, 0xA5,
                             0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEE, 0x17, 0x01, 0xA5});
    return page;
}

}  // namespace

// constinit rejects an initializer that is not constant, so other static objects can read the page
// during start-up. The extern declaration in the header gives this const object external linkage.
constinit const std::array<uint8_t, 512> DefaultDomainInfoPage = makePage();
